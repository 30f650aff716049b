#include "tree/tree_nodes.h"

namespace quarro {

std::string GroupKey(std::string_view kind, std::string_view label) {
  if (kind == kKindDrive) return label.size() < 2 ? std::string() : std::string(label.substr(1, label.size() - 2));
  const std::size_t start = label.find('\\');
  if (start == std::string_view::npos) return std::string(label);
  const std::size_t stop = kind == kKindLower ? label.find('\\', start + 1) : label.find(' ', start);
  return std::string(
      label.substr(start + 1, stop == std::string_view::npos ? std::string_view::npos : stop - start - 1));
}

std::vector<TreeNode> BuildTree(const FolderEntries& entries, std::string_view snapshotTime) {
  std::vector<TreeNode> nodes;
  nodes.reserve(entries.Count() + 2);
  auto add = [&nodes](int parent) -> TreeNode& {
    TreeNode& node = nodes.emplace_back();
    node.index = static_cast<int>(nodes.size());
    node.parent = parent;
    return node;
  };

  TreeNode& instruction = add(0);
  instruction.text = kInstructionText;
  instruction.image = kImageMaster;

  TreeNode& heading = add(1);
  heading.text = std::string(kHeadingText) + std::string(snapshotTime);
  heading.image = kImageResults;
  heading.expandedImage = kImageResults2;
  heading.tag = kHeadingTag;

  int groupParent = 2;
  int topNode = 0;  // none yet: an entry whose key is empty still opens a group
  int lastNode = 2;
  std::string prevKey;
  std::string_view prevKind;

  for (std::size_t i = entries.HighestIndex(); i >= 2; --i) {
    const std::string_view kind = entries.EntKind[i];
    std::string key = GroupKey(kind, entries.EntLabel[i]);
    // A drive's root always opens a group of its own.
    if (kind == kKindDrive) prevKey = "blocker";

    int node = 0;
    if (topNode != 0 && key == prevKey) {
      TreeNode& child = add(topNode);
      child.image = kImageFolder;
      node = child.index;
    } else {
      // The group before is closed off: its last node shows a closed folder
      // even while expanded, unless it is the heading or a root's node.
      TreeNode& last = nodes[static_cast<std::size_t>(lastNode - 1)];
      if (last.tag != kHeadingTag && prevKind != kKindDrive) last.expandedImage = kImageFolder;
      TreeNode& group = add(groupParent);
      group.image = kImageFolder;
      group.expandedImage = kImageFolder2;
      topNode = node = group.index;
    }
    TreeNode& added = nodes[static_cast<std::size_t>(node - 1)];
    if (i == 2) added.expandedImage = kImageFolder;
    prevKind = kind;
    added.tag = entries.EntPath[i];
    added.text = entries.EntSize[i] + "K, " + entries.EntLabel[i];
    prevKey = std::move(key);
    lastNode = node;
    if (kind == kKindDrive) ++groupParent;
  }

  nodes[0].selected = true;
  nodes[0].expanded = true;
  for (std::size_t n = 2; n < nodes.size(); ++n) nodes[n].expanded = true;
  return nodes;
}

}  // namespace quarro
