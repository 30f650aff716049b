/*
 * Lays the snapshot's folders out as a flat, numbered node list and works out what each node shows
 * and weighs. BuildTree takes over the entries and walks them backwards, using GroupKey to decide
 * whether a folder joins the current group or opens a new one. Nodes hold only an entry index, so
 * Text, Tag and NodeTotals go back to the tree's entries, whose order must not change once the
 * nodes exist.
 */
#include "tree/tree_nodes.h"

#include <algorithm>
#include <numeric>

#include "engine/snapshot_record.h"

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

// A folder's tag is a view into its entry's path, so it must not outlive the tree or a change of
// its entries.
std::string_view FolderTree::Tag(const TreeNode& node) const {
  switch (node.role) {
    case NodeRole::Instruction: return {};
    case NodeRole::Heading: return kHeadingTag;
    case NodeRole::Folder: return entries[node.entry].path;
  }
  return {};
}

// A label starting c:\dos\bin, taken as BelowRoot, is cut between the backslashes at 2 and 6,
// which gives "dos". Other non-root kinds are cut at the first blank after the backslash instead.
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
  // Node numbers count from 1 and vector places from 0; add returns the number that this takes.
  auto at = [&nodes](int number) -> TreeNode& { return nodes[static_cast<std::size_t>(number - 1)]; };

  at(add(0, NodeRole::Instruction)).image = NodePicture::Instruction;
  TreeNode& heading = at(add(1, NodeRole::Heading));
  heading.image = NodePicture::Heading;
  heading.expandedImage = NodePicture::OpenHeading;

  // Node 2 is the heading, so groups hang from it until a root has been read.
  int groupParent = 2;
  int topNode = 0;  // none yet: an entry whose key is empty still opens a group
  int lastNode = 2;
  std::string prevKey;
  bool prevWasRoot = false;

  // Testing before the decrement lets the unsigned index reach 0 and skips an empty list.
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
    // Entry 0 is the last one added, so no later group will close it off; its closed picture is
    // set here.
    if (i == 0) added.expandedImage = NodePicture::ClosedFolder;
    prevWasRoot = isRoot;
    prevKey = std::move(key);
    lastNode = node;
    // When the root is the first entry added, it is node 3, and the step from 2 to 3 hangs the
    // groups after it from the root.
    if (isRoot) ++groupParent;
  }

  nodes[0].selected = true;
  nodes[0].expanded = true;
  // Starts at node 3: the heading, nodes[1], stays collapsed while everything below it is already
  // expanded.
  for (std::size_t n = 2; n < nodes.size(); ++n) nodes[n].expanded = true;
  return tree;
}

// A root is ruled out first, since it also hangs from the heading; without that test NodeTotals
// would sum it as a group.
bool IsGroupNode(const FolderTree& tree, const TreeNode& node) {
  const FolderEntry* entry = tree.EntryOf(node);
  if (entry == nullptr || entry->kind == FolderKind::DriveRoot) return false;
  const TreeNode& parent = tree.Node(node.parent);
  const FolderEntry* above = tree.EntryOf(parent);
  return parent.role == NodeRole::Heading || (above != nullptr && above->kind == FolderKind::DriveRoot);
}

std::vector<std::int64_t> NodeTotals(const FolderTree& tree) {
  const FolderEntries& entries = tree.entries;
  // The entries by path: a folder and everything below it stand together,
  // from the folder's own path on, so one sum of a run gives its total.
  std::vector<std::size_t> byPath(entries.size());
  std::iota(byPath.begin(), byPath.end(), std::size_t{0});
  std::sort(byPath.begin(), byPath.end(),
            [&entries](std::size_t a, std::size_t b) { return entries[a].path < entries[b].path; });
  // Running sums with a leading 0: sizes 5, 3 and 4 give 0, 5, 8, 12, so the last two entries
  // together are 12 - 5 = 7.
  std::vector<std::int64_t> sums(entries.size() + 1, 0);
  for (std::size_t i = 0; i < byPath.size(); ++i) sums[i + 1] = AddBytes(sums[i], entries[byPath[i]].bytes);
  auto below = [&](const std::string& path) {
    const auto from = std::lower_bound(byPath.begin(), byPath.end(), path,
                                       [&entries](std::size_t e, const std::string& p) { return entries[e].path < p; });
    const auto to = std::partition_point(
        from, byPath.end(), [&entries, &path](std::size_t e) { return entries[e].path.starts_with(path); });
    return sums[static_cast<std::size_t>(to - byPath.begin())] - sums[static_cast<std::size_t>(from - byPath.begin())];
  };

  std::vector<std::int64_t> totals(tree.Count(), 0);
  // Indexed by node number, hence the extra place at 0.
  std::vector<bool> group(tree.Count() + 1, false);
  for (std::size_t n = 0; n < tree.nodes.size(); ++n) {
    const TreeNode& node = tree.nodes[n];
    if (node.role == NodeRole::Heading) totals[n] = sums.back();
    if (node.role != NodeRole::Folder) continue;
    const FolderEntry& entry = entries[node.entry];
    group[n + 1] = IsGroupNode(tree, node);
    // A group may be opened by a deeper folder, whose path isn't a prefix of its siblings' paths.
    // It therefore starts from its own bytes, and the second pass adds its children's.
    totals[n] = group[n + 1] ? entry.bytes : below(entry.path);
  }
  // Adds each child's own bytes, not its total: children are flattened siblings, so a total that
  // includes folders below would count those twice.
  for (std::size_t n = 0; n < tree.nodes.size(); ++n) {
    const TreeNode& node = tree.nodes[n];
    if (node.role == NodeRole::Folder && group[static_cast<std::size_t>(node.parent)]) {
      totals[static_cast<std::size_t>(node.parent) - 1] = AddBytes(totals[static_cast<std::size_t>(node.parent) - 1],
                                                                   entries[node.entry].bytes);
    }
  }
  return totals;
}

}  // namespace quarro
