#include "tree/map_link.h"

namespace quarro {
namespace {

// The text up to and including the backslash before the last name:
// "c:\a\x\" gives "c:\a\"; "" when there is none.
std::string_view ParentText(std::string_view folder) {
  if (!folder.empty() && folder.back() == '\\') folder.remove_suffix(1);
  const std::size_t at = folder.rfind('\\');
  return at == std::string_view::npos ? std::string_view() : folder.substr(0, at + 1);
}

// The name of a top-level folder ("c:\a\" gives "a"); empty for any other text.
std::string_view TopLevelName(std::string_view folder) {
  const std::size_t first = folder.find('\\');
  if (first == std::string_view::npos || folder.back() != '\\' || folder.size() < first + 3) return {};
  const std::string_view name = folder.substr(first + 1, folder.size() - first - 2);
  return name.find('\\') == std::string_view::npos ? name : std::string_view();
}

}  // namespace

TreeNodeFinder::TreeNodeFinder(const FolderTree& tree) {
  for (std::size_t n = 1; n <= tree.Count(); ++n) {
    const int number = static_cast<int>(n);
    const TreeNode& node = tree.Node(number);
    if (node.role == NodeRole::Heading) heading_ = number;
    const FolderEntry* entry = tree.EntryOf(node);
    if (entry == nullptr) continue;
    byPath_.try_emplace(entry->path, number);  // a folder in two runs of records: its first node
    if (entry->kind == FolderKind::DriveRoot && root_ == 0) root_ = number;
    if (IsGroupNode(tree, node))
      byGroupKey_.try_emplace(GroupKey(entry->kind, EntryLabel(entry->path, entry->files)), number);
  }
}

int TreeNodeFinder::NodeFor(std::string_view folder) const {
  while (!folder.empty()) {
    if (const auto own = byPath_.find(folder); own != byPath_.end()) return own->second;
    if (const std::string_view top = TopLevelName(folder); !top.empty()) {
      if (const auto group = byGroupKey_.find(std::string(top)); group != byGroupKey_.end()) return group->second;
    }
    folder = ParentText(folder);
  }
  return root_ != 0 ? root_ : heading_;
}

}  // namespace quarro
