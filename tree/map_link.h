// Where the tree and the map meet: the tree shows the folders that hold
// files, at most three levels deep (the root, the top-level folders, every
// deeper folder flattened under its top-level folder), while the map shows
// every folder. A folder of the map is found in the tree as its own node,
// else as the node of the nearest folder above it that the tree shows.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "tree/tree_nodes.h"

namespace quarro {

class TreeNodeFinder {
 public:
  // `tree` must outlive the finder.
  explicit TreeNodeFinder(const FolderTree& tree);
  // The node (from 1) that stands for a folder text ("c:\a\x\"): the
  // folder's own node; for a top-level folder without files of its own, its
  // group's node; else that of the nearest folder above it. The heading
  // when nothing nearer stands for it; 0 for a tree without nodes.
  int NodeFor(std::string_view folder) const;

 private:
  std::unordered_map<std::string_view, int> byPath_;
  std::unordered_map<std::string, int> byGroupKey_;  // a group node by its key (the top-level folder's name)
  int root_ = 0;                                     // the drive root's node, when it holds files
  int heading_ = 0;
};

}  // namespace quarro
