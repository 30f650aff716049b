// The load step of the tree window without the window: read the snapshot's
// totals, then build the nodes. Shared by the tree window and quarro-cli.
#pragma once

#include <string>

#include "platform/api/file_system.h"
#include "platform/api/regional_settings.h"
#include "tree/folder_entries.h"
#include "tree/tree_nodes.h"

namespace quarro {

struct TreeLoadServices {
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
  FolderTree tree;  // empty unless built
  // A failure to show the user once: why nothing could be read, or where
  // the snapshot is damaged.
  std::string failure;
};

// Reads the totals of the snapshot `treePath` and, unless the read was
// cancelled, builds the tree. A snapshot without any record gives the two
// fixed nodes only. The snapshot is closed on every path.
TreeLoadResult LoadTree(const std::string& treePath, const TreeLoadServices& services);

}  // namespace quarro
