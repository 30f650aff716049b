// The space tree as a plain list of nodes: an instruction line, a heading
// with the snapshot's date, then the folders at most three levels deep (the
// drive's root, its top-level folders, and every deeper folder flattened
// directly under its top-level folder).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tree/folder_entries.h"

namespace quarro {

// The keys of the tree's image list.
inline constexpr std::string_view kImageMaster = "master";
inline constexpr std::string_view kImageResults = "results";
inline constexpr std::string_view kImageFolder = "folder";
inline constexpr std::string_view kImageFolder2 = "folder2";
inline constexpr std::string_view kImageResults2 = "results2";

inline constexpr std::string_view kInstructionText = " Click the Plus (+) Sign to View Contents, Click (X) to Exit";
inline constexpr std::string_view kHeadingText = "Directory Contents as of ";
inline constexpr std::string_view kHeadingTag = "re";

struct TreeNode {
  int index = 0;   // from 1, in the order of addition
  int parent = 0;  // 0 for none
  std::string text;
  std::string image;          // shown while collapsed
  std::string expandedImage;  // shown while expanded; empty: the image is shown
  std::string tag;            // the folder path; "re" for the heading; empty for the instruction line
  bool expanded = false;
  bool selected = false;
  friend bool operator==(const TreeNode&, const TreeNode&) = default;
};

// The grouping key of an entry: the first folder name below the root for a
// lower folder, the label without its first and last character for a drive.
// A label lacking the backslashes or blank the key is cut at gives the whole
// label (no backslash) or the rest of it (no closing one).
std::string GroupKey(std::string_view kind, std::string_view label);

// Builds the nodes from the entries, read from the highest index down to 2.
// `snapshotTime` is the snapshot's modified time in the general date-time form.
std::vector<TreeNode> BuildTree(const FolderEntries& entries, std::string_view snapshotTime);

}  // namespace quarro
