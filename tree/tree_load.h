// The load step of the tree window without the window: read the snapshot's
// totals, then build the nodes. Shared by the tree window and quarro-cli.
#pragma once

#include <string>
#include <vector>

#include "engine/open_files.h"
#include "platform/file_system.h"
#include "platform/regional_settings.h"
#include "tree/folder_entries.h"
#include "tree/tree_nodes.h"

namespace quarro {

struct TreeLoadServices {
  OpenFiles& files;
  FileSystem& fs;
  const RegionalSettings& regional;
  TreeReadHost& host;
};

enum class TreeLoadEnd {
  Built,      // the nodes are there (from a damaged snapshot: those of the folders before the damage)
  Cancelled,  // the Exit click cancelled the read: no tree
  Failed,     // the snapshot could not be read at all: no tree
};

struct TreeLoadResult {
  TreeLoadEnd end = TreeLoadEnd::Failed;
  std::vector<TreeNode> nodes;
  // A failure to show the user once: why nothing could be read, or where
  // the snapshot is damaged.
  std::string failure;
};

// Resets `entries`, opens `treePath` in the tree's slot, reads the totals and,
// unless the run state reads "cancel", builds the tree and closes every file.
// A snapshot without any record gives the two fixed nodes only. Every path
// but the cancel (whose click closed them already) leaves all files closed.
TreeLoadResult LoadTree(const std::string& treePath, FolderEntries& entries, const TreeLoadServices& services);

}  // namespace quarro
