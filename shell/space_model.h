// The folders of "Where Did the Space Go?" as a tree for a view: the drive's
// root folder on top, each folder's subfolders the largest absolute net
// change first, with a two-sided bar, the net change in K and the files
// added, deleted and changed; and the delegate that paints the bar.
#pragma once

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <cstdint>
#include <string>
#include <vector>

#include "changes/growth.h"
#include "platform/api/regional_settings.h"

namespace quarro {

class SpaceTreeModel final : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum Column { kFolderColumn, kBarColumn, kNetColumn, kFilesColumn, kColumnCount };
  // The bar column's figures: the bytes grown and shrunk below the folder,
  // and the figure a full half of the bar stands for.
  static constexpr int kGrewRole = Qt::UserRole + 1;
  static constexpr int kShrankRole = Qt::UserRole + 2;
  static constexpr int kScaleRole = Qt::UserRole + 3;
  static constexpr int kFolderRole = Qt::UserRole + 4;  // the recorded folder text, "c:\usr\lib\"

  SpaceTreeModel(const RegionalSettings& regional, QObject* parent = nullptr);

  // Shows these figures, the root folder named by the drive's text ("d: [data]").
  void SetTree(GrowthTree tree, QString rootText);
  const GrowthTree& Tree() const { return tree_; }
  // The node a row stands for, or -1.
  int NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOfNode(int node, int column = 0) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QVariant Text(const GrowthTree::Node& node, int column) const;

  const RegionalSettings& regional_;
  GrowthTree tree_;
  std::vector<std::vector<int>> children_;  // each node's subfolders in the order shown
  std::vector<int> row_;                    // each node's row below its parent
  std::int64_t scale_ = 0;
  QString rootText_;
};

// Growth red to the right of the column's centre line, shrinking green to
// its left, both against the model's scale.
class SpaceBarDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// "+3 -1 ~2": files added, deleted and changed; the parts that are 0 left out.
std::string FileCountsText(const GrowthFigures& figures);

}  // namespace quarro
