// The space tree as a plain list of nodes: an instruction line, a heading
// with the snapshot's date, then the folders at most three levels deep (the
// drive's root, its top-level folders, and every deeper folder flattened
// directly under its top-level folder). A folder node refers to its entry;
// the texts are made from the entries where the tree is shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tree/folder_entries.h"

namespace quarro {

// The pictures of the tree's image list. Their keys ("master", "results",
// "folder", "folder2", "results2") are the names the image list knows them by.
enum class NodePicture : std::uint8_t {
  None,          // no picture of its own: the collapsed one is shown
  Instruction,   // "master"
  Heading,       // "results"
  ClosedFolder,  // "folder"
  OpenFolder,    // "folder2"
  OpenHeading,   // "results2"
};
inline constexpr int kNodePictureCount = 5;  // the pictures after None

// The image list's key of a picture; empty for None.
std::string_view PictureKey(NodePicture picture);

inline constexpr std::string_view kInstructionText = " Click the Plus (+) Sign to View Contents, Click (X) to Exit";
inline constexpr std::string_view kHeadingText = "Directory Contents as of ";
// What the heading node carries where a folder node carries its folder.
inline constexpr std::string_view kHeadingTag = "re";

enum class NodeRole : std::uint8_t { Instruction, Heading, Folder };

struct TreeNode {
  int parent = 0;           // the parent's number (nodes count from 1, in the order of addition); 0 for none
  std::uint32_t entry = 0;  // a folder node's entry in FolderTree::entries
  NodeRole role = NodeRole::Folder;
  NodePicture image = NodePicture::None;          // shown while collapsed
  NodePicture expandedImage = NodePicture::None;  // shown while expanded; None: the image is shown
  bool expanded = false;
  bool selected = false;
  friend bool operator==(const TreeNode&, const TreeNode&) = default;
};

struct FolderTree {
  FolderEntries entries;        // in the snapshot's order
  std::vector<TreeNode> nodes;  // node n at nodes[n - 1]
  std::string snapshotTime;     // the snapshot's modified time in the general date-time form

  std::size_t Count() const { return nodes.size(); }
  const TreeNode& Node(int number) const { return nodes[static_cast<std::size_t>(number - 1)]; }
  // The folder of a folder node; nullptr for the instruction line and the heading.
  const FolderEntry* EntryOf(const TreeNode& node) const {
    return node.role == NodeRole::Folder ? &entries[node.entry] : nullptr;
  }
  // The text a node shows: "    5K, c:\ (2 Files)" for a folder.
  std::string Text(const TreeNode& node, const NumberSigns& signs) const;
  // The folder path of a folder node, "re" for the heading, empty for the instruction line.
  std::string_view Tag(const TreeNode& node) const;
};

// The text of a folder node: its size in K and its label.
std::string FolderText(const FolderEntry& entry, const NumberSigns& signs);

// The grouping key of an entry, from its label (EntryLabel): the first folder
// name below the root for a folder below the root, the label without its
// first and last character for a drive's root. A label lacking the
// backslashes or blank the key is cut at gives the whole label (no
// backslash) or the rest of it (no closing one).
std::string GroupKey(FolderKind kind, std::string_view label);

// Whether a folder node opens a group: it stands for a top-level folder
// (the folder itself, or the first folder of it that holds files).
bool IsGroupNode(const FolderTree& tree, const TreeNode& node);

// The bytes below each node (by number, from 1, at [number - 1]), for the
// largest-first order: a folder node's folder with every folder below it, a
// group node's top-level folder as its group holds it (its own folder's and
// its children's), everything for the heading; 0 for the instruction line.
std::vector<std::int64_t> NodeTotals(const FolderTree& tree);

// Builds the nodes from the entries, read from the last stored down to the
// first. `snapshotTime` is the snapshot's modified time in the general
// date-time form.
FolderTree BuildTree(FolderEntries entries, std::string snapshotTime);

}  // namespace quarro
