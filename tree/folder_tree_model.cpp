/*
 * Serves a folder tree to a view from flat arrays. Show lays out the children of each node as one
 * run in children_, and the lookups answer from these runs by node number, which an index carries
 * as its internal id; 0 stands for the invisible root. Order rearranges nodes only within their
 * run and rewrites row_, so numbers stay fixed while rows change. Both Show and SetLargestFirst
 * work inside a model reset, after which a view's old indexes and expanded state are gone.
 */
#include "tree/folder_tree_model.h"

#include <algorithm>

namespace quarro {
namespace {

QString Text(const std::string& bytes) {
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

void FolderTreeModel::Show(FolderTree tree, NumberSigns signs) {
  beginResetModel();
  tree_ = std::move(tree);
  signs_ = std::move(signs);
  // Order judges the totals by their count alone, so those of an earlier tree with as many nodes
  // would pass as current.
  totals_.clear();
  const std::size_t count = tree_.Count();
  // One start per parent from 0 to count, plus an end. Parents 0, 0, 1 give the counts 0, 2, 1, 0,
  // 0 and then the starts 0, 2, 3, 3, 3: node 1's run is slot 2 alone.
  firstChild_.assign(count + 2, 0);
  children_.assign(count, 0);
  row_.assign(count, 0);
  // Children counted per parent, then each parent's run placed after the runs before it.
  for (const TreeNode& node : tree_.nodes) ++firstChild_[static_cast<std::size_t>(node.parent) + 1];
  for (std::size_t n = 1; n < firstChild_.size(); ++n) firstChild_[n] += firstChild_[n - 1];
  std::vector<int> placed(count + 1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const auto parent = static_cast<std::size_t>(tree_.nodes[i].parent);
    const int row = placed[parent]++;
    const int slot = firstChild_[parent] + row;
    children_[static_cast<std::size_t>(slot)] = static_cast<int>(i + 1);
    row_[i] = row;
  }
  if (largestFirst_) Order();
  endResetModel();
}

void FolderTreeModel::SetLargestFirst(bool largest) {
  if (largest == largestFirst_) return;
  beginResetModel();
  largestFirst_ = largest;
  Order();
  endResetModel();
}

void FolderTreeModel::Order() {
  if (largestFirst_ && totals_.size() != tree_.Count()) totals_ = NodeTotals(tree_);
  for (std::size_t parent = 0; parent + 1 < firstChild_.size(); ++parent) {
    const auto from = children_.begin() + firstChild_[parent];
    const auto to = children_.begin() + firstChild_[parent + 1];
    // Ties keep the order of addition, which the node numbers are.
    if (largestFirst_) {
      // Each run arrives in number order, fresh from Show or from the other setting, so a stable
      // sort settles ties.
      std::stable_sort(from, to, [this](int a, int b) {
        return totals_[static_cast<std::size_t>(a - 1)] > totals_[static_cast<std::size_t>(b - 1)];
      });
    } else {
      std::sort(from, to);
    }
    // IndexOf and parent take rows from row_, which must therefore agree with children_ again
    // before the reset ends.
    for (auto child = from; child != to; ++child)
      row_[static_cast<std::size_t>(*child - 1)] = static_cast<int>(child - from);
  }
}

QModelIndex FolderTreeModel::IndexOf(int number) const {
  if (number < 1 || static_cast<std::size_t>(number) > tree_.Count()) return {};
  return createIndex(row_[static_cast<std::size_t>(number - 1)], 0, static_cast<quintptr>(number));
}

const TreeNode* FolderTreeModel::NodeAt(const QModelIndex& index) const {
  const int number = NumberOf(index);
  if (number < 1 || static_cast<std::size_t>(number) > tree_.Count()) return nullptr;
  // Points into tree_, so it lasts only until the next Show.
  return &tree_.Node(number);
}

void FolderTreeModel::SetShownExpanded(const QModelIndex& index, bool expanded) {
  const int number = NumberOf(index);
  if (number < 1 || static_cast<std::size_t>(number) > tree_.Count()) return;
  TreeNode& node = tree_.nodes[static_cast<std::size_t>(number - 1)];
  // A view restoring its expanded nodes after a reset reports states already held here; these need
  // no repaint.
  if (node.expanded == expanded) return;
  node.expanded = expanded;
  emit dataChanged(index, index, {Qt::DecorationRole});
}

int FolderTreeModel::ChildCount(int number) const {
  const auto n = static_cast<std::size_t>(number);
  // Before the first Show the array is empty, and even the invisible root has no children.
  return n + 1 < firstChild_.size() ? firstChild_[n + 1] - firstChild_[n] : 0;
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
  const int number = NumberOf(parent);
  if (column != 0 || row < 0 || row >= ChildCount(number)) return {};
  const int slot = firstChild_[static_cast<std::size_t>(number)] + row;
  const int child = children_[static_cast<std::size_t>(slot)];
  return createIndex(row, 0, static_cast<quintptr>(child));
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
  const TreeNode* node = NodeAt(child);
  // A top node has parent 0, for which IndexOf gives the invalid index that Qt expects there.
  return node == nullptr ? QModelIndex() : IndexOf(node->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
  return parent.column() > 0 ? 0 : ChildCount(NumberOf(parent));
}

int FolderTreeModel::columnCount(const QModelIndex& /*parent*/) const { return 1; }

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

const QIcon& FolderTreeModel::PictureOf(const TreeNode& node) const {
  static const QIcon none;
  const NodePicture shown = node.expanded && node.expandedImage != NodePicture::None ? node.expandedImage : node.image;
  // None has no slot in the array, so a picture sits one below its enum value.
  return shown == NodePicture::None ? none : pictures_[static_cast<std::size_t>(shown) - 1];
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
  const TreeNode* node = NodeAt(index);
  if (node == nullptr) return {};
  if (role == Qt::DisplayRole) return Text(tree_.Text(*node, signs_));
  if (role == Qt::DecorationRole) return PictureOf(*node);
  return {};
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // A node without children is never expanded by the view: its shown state
  // is the node's own, which the build set.
  const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  return HasChildren(NumberOf(index)) ? flags : flags | Qt::ItemNeverHasChildren;
}

}  // namespace quarro
