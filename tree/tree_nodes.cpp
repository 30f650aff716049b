#include "tree/tree_nodes.h"

namespace quarro {

std::string_view PictureKey(NodePicture picture) {
  switch (picture) {
    case NodePicture::None: return {};
    case NodePicture::Instruction: return "master";
    case NodePicture::Heading: return "results";
    case NodePicture::ClosedFolder: return "folder";
    case NodePicture::OpenFolder: return "folder2";
    case NodePicture::OpenHeading: return "results2";
  }
  return {};
}

std::string FolderText(const FolderEntry& entry, const NumberSigns& signs) {
  return SizeText(entry.bytes, signs) + "K, " + EntryLabel(entry.path, entry.files);
}

std::string FolderTree::Text(const TreeNode& node, const NumberSigns& signs) const {
  switch (node.role) {
    case NodeRole::Instruction: return std::string(kInstructionText);
    case NodeRole::Heading: return std::string(kHeadingText) + snapshotTime;
    case NodeRole::Folder: return FolderText(entries[node.entry], signs);
  }
  return {};
}

std::string_view FolderTree::Tag(const TreeNode& node) const {
  switch (node.role) {
    case NodeRole::Instruction: return {};
    case NodeRole::Heading: return kHeadingTag;
    case NodeRole::Folder: return entries[node.entry].path;
  }
  return {};
}

std::string GroupKey(FolderKind kind, std::string_view label) {
  if (kind == FolderKind::DriveRoot) {
    return label.size() < 2 ? std::string() : std::string(label.substr(1, label.size() - 2));
  }
  const std::size_t start = label.find('\\');
  if (start == std::string_view::npos) return std::string(label);
  const std::size_t stop = kind == FolderKind::BelowRoot ? label.find('\\', start + 1) : label.find(' ', start);
  return std::string(
      label.substr(start + 1, stop == std::string_view::npos ? std::string_view::npos : stop - start - 1));
}

FolderTree BuildTree(FolderEntries entries, std::string snapshotTime) {
  FolderTree tree{std::move(entries), {}, std::move(snapshotTime)};
  std::vector<TreeNode>& nodes = tree.nodes;
  nodes.reserve(tree.entries.size() + 2);
  auto add = [&nodes](int parent, NodeRole role) -> int {
    TreeNode& node = nodes.emplace_back();
    node.parent = parent;
    node.role = role;
    return static_cast<int>(nodes.size());
  };
  auto at = [&nodes](int number) -> TreeNode& { return nodes[static_cast<std::size_t>(number - 1)]; };

  at(add(0, NodeRole::Instruction)).image = NodePicture::Instruction;
  TreeNode& heading = at(add(1, NodeRole::Heading));
  heading.image = NodePicture::Heading;
  heading.expandedImage = NodePicture::OpenHeading;

  int groupParent = 2;
  int topNode = 0;  // none yet: an entry whose key is empty still opens a group
  int lastNode = 2;
  std::string prevKey;
  bool prevWasRoot = false;

  for (std::size_t i = tree.entries.size(); i-- > 0;) {
    const FolderEntry& entry = tree.entries[i];
    std::string key = GroupKey(entry.kind, EntryLabel(entry.path, entry.files));
    const bool isRoot = entry.kind == FolderKind::DriveRoot;

    int node = 0;
    // A drive's root always opens a group of its own.
    if (!isRoot && topNode != 0 && key == prevKey) {
      node = add(topNode, NodeRole::Folder);
      at(node).image = NodePicture::ClosedFolder;
    } else {
      // The group before is closed off: its last node shows a closed folder
      // even while expanded, unless it is the heading or a root's node.
      TreeNode& last = at(lastNode);
      if (last.role != NodeRole::Heading && !prevWasRoot) last.expandedImage = NodePicture::ClosedFolder;
      topNode = node = add(groupParent, NodeRole::Folder);
      at(node).image = NodePicture::ClosedFolder;
      at(node).expandedImage = NodePicture::OpenFolder;
    }
    TreeNode& added = at(node);
    added.entry = static_cast<std::uint32_t>(i);
    if (i == 0) added.expandedImage = NodePicture::ClosedFolder;
    prevWasRoot = isRoot;
    prevKey = std::move(key);
    lastNode = node;
    if (isRoot) ++groupParent;
  }

  nodes[0].selected = true;
  nodes[0].expanded = true;
  for (std::size_t n = 2; n < nodes.size(); ++n) nodes[n].expanded = true;
  return tree;
}

}  // namespace quarro
