// The space tree as an item model: one row per node, made on demand from the
// typed nodes and their folder entries. Texts and pictures are made when the
// view asks for them, so a tree of a whole disk costs its entries and a few
// numbers per node, not a widget item per folder.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/api/regional_settings.h"
#include "tree/tree_nodes.h"

namespace quarro {

class FolderTreeModel final : public QAbstractItemModel {
 public:
  using Pictures = std::array<QIcon, kNodePictureCount>;  // by NodePicture, from Instruction on

  explicit FolderTreeModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

  // Shows `tree` in place of the tree before; its texts with these signs.
  void Show(FolderTree tree, NumberSigns signs);
  void Clear() { Show(FolderTree{}, NumberSigns{}); }
  // The pictures of the rows shown from now on; given before Show.
  void SetPictures(Pictures pictures) { pictures_ = std::move(pictures); }

  const FolderTree& Tree() const { return tree_; }
  // The index of node `number` (from 1); invalid when there is none.
  QModelIndex IndexOf(int number) const;
  // The node of an index; nullptr for an invalid one.
  const TreeNode* NodeAt(const QModelIndex& index) const;
  // Whether node `number` is shown expanded; its picture follows it. A view
  // tells the nodes it expands and collapses through SetShownExpanded.
  bool IsShownExpanded(int number) const { return tree_.Node(number).expanded; }
  void SetShownExpanded(const QModelIndex& index, bool expanded);
  bool HasChildren(int number) const { return ChildCount(number) > 0; }
  // Each node's children the largest first, by the bytes below them, or
  // (the first order) in the order of addition.
  void SetLargestFirst(bool largest);
  bool LargestFirst() const { return largestFirst_; }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  static int NumberOf(const QModelIndex& index) { return index.isValid() ? static_cast<int>(index.internalId()) : 0; }
  int ChildCount(int number) const;
  // Puts each node's children in the order chosen.
  void Order();
  const QIcon& PictureOf(const TreeNode& node) const;

  FolderTree tree_;
  NumberSigns signs_;
  Pictures pictures_;
  // The children of node n (0: the invisible root) are
  // children_[firstChild_[n]] up to before children_[firstChild_[n + 1]],
  // in the order of addition; row_[n - 1] is node n's place among its parent's.
  std::vector<int> firstChild_;
  std::vector<int> children_;
  std::vector<int> row_;
  bool largestFirst_ = false;
  std::vector<std::int64_t> totals_;  // NodeTotals, made when first asked for
};

}  // namespace quarro
