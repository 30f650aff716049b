/*
 * Presents a growth tree to a Qt view as rows of folder, bar, net change and file counts. An index
 * carries its node's number as internal id, and node 0 is the single top row. SetTree works out
 * the sorted children, the row of each node and the bar scale once, and the lookups afterwards
 * read those tables, so they must be rebuilt whenever the tree changes. The bar column has no
 * text: SpaceBarDelegate draws it from the byte amounts and the scale that data() gives under
 * roles of the model's own.
 */
#include "shell/space_model.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "shell/space_colours.h"
#include "shell/space_history.h"

namespace quarro {
namespace {

QString FromLocal(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// Zero counts are left out and a space goes only between parts: 3 added, 0 deleted and 2 changed
// give "+3 ~2", and no changes give an empty text.
std::string FileCountsText(const GrowthFigures& figures) {
  std::string text;
  auto part = [&text](char sign, std::int64_t count) {
    if (count == 0) return;
    if (!text.empty()) text += ' ';
    text += sign + std::to_string(count);
  };
  part('+', figures.filesAdded);
  part('-', figures.filesDeleted);
  part('~', figures.filesChanged);
  return text;
}

SpaceTreeModel::SpaceTreeModel(const RegionalSettings& regional, QObject* parent)
    : QAbstractItemModel(parent), regional_(regional) {
  // Fills the tables for an empty tree, so that they match `tree_` before a view asks for rows.
  SetTree(GrowthTree(), {});
}

void SpaceTreeModel::SetTree(GrowthTree tree, QString rootText) {
  // Indexes handed out earlier hold node numbers of the old tree, so the change stands inside a
  // model reset, which makes views drop them.
  beginResetModel();
  tree_ = std::move(tree);
  rootText_ = std::move(rootText);
  const std::vector<GrowthTree::Node>& nodes = tree_.Nodes();
  children_.assign(nodes.size(), {});
  row_.assign(nodes.size(), 0);
  scale_ = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    children_[i] = tree_.SortedChildren(static_cast<int>(i));
    // row_ is the reverse of children_: if the root's sorted children are nodes 4 and 2, row_[4]
    // is 0 and row_[2] is 1. IndexOfNode needs it to name a node's row without a search.
    for (std::size_t r = 0; r < children_[i].size(); ++r)
      row_[static_cast<std::size_t>(children_[i][r])] = static_cast<int>(r);
    // The largest growth or shrinkage of a single node, not a net figure, so a bar never outgrows
    // its half: with 300 grown and 500 shrunk the scale is 500.
    scale_ = std::max({scale_, nodes[i].figures.grewBytes, nodes[i].figures.shrankBytes});
  }
  endResetModel();
  emit headerDataChanged(Qt::Horizontal, kNetColumn, kNetColumn);  // sizes or the disk
}

int SpaceTreeModel::NodeOf(const QModelIndex& index) const {
  if (!index.isValid()) return -1;
  return static_cast<int>(index.internalId());
}

QModelIndex SpaceTreeModel::IndexOfNode(int node, int column) const {
  if (node < 0 || static_cast<std::size_t>(node) >= row_.size()) return {};
  return createIndex(row_[static_cast<std::size_t>(node)], column, static_cast<quintptr>(node));
}

QModelIndex SpaceTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= kColumnCount) return {};
  if (!parent.isValid()) return row == 0 ? createIndex(0, column, quintptr{0}) : QModelIndex();
  const std::vector<int>& kids = children_[static_cast<std::size_t>(NodeOf(parent))];
  if (static_cast<std::size_t>(row) >= kids.size()) return {};
  return createIndex(row, column, static_cast<quintptr>(kids[static_cast<std::size_t>(row)]));
}

QModelIndex SpaceTreeModel::parent(const QModelIndex& child) const {
  const int node = NodeOf(child);
  if (node <= 0) return {};
  return IndexOfNode(tree_.Nodes()[static_cast<std::size_t>(node)].parent);
}

int SpaceTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return 1;
  // Qt's convention hangs children on the first column alone, so the other cells of a row report
  // none.
  if (parent.column() != 0) return 0;
  return static_cast<int>(children_[static_cast<std::size_t>(NodeOf(parent))].size());
}

int SpaceTreeModel::columnCount(const QModelIndex& /*parent*/) const { return kColumnCount; }

QVariant SpaceTreeModel::Text(const GrowthTree::Node& node, int column) const {
  switch (column) {
    case kFolderColumn: return node.parent < 0 && !rootText_.isEmpty() ? rootText_ : FromLocal(node.name);
    case kNetColumn: return QString::fromStdString(SignedK(node.figures.NetBytes(), regional_.Numbers()));
    case kFilesColumn: return QString::fromStdString(FileCountsText(node.figures));
    default: return {};
  }
}

QVariant SpaceTreeModel::data(const QModelIndex& index, int role) const {
  const int n = NodeOf(index);
  if (n < 0) return {};
  const GrowthTree::Node& node = tree_.Nodes()[static_cast<std::size_t>(n)];
  const NumberSigns& signs = regional_.Numbers();
  switch (role) {
    case Qt::DisplayRole: return Text(node, index.column());
    case Qt::ToolTipRole:
      if (index.column() == kFolderColumn) return FromLocal(node.folder);
      // shrankBytes is a positive amount, negated here so that the text shows it with a minus
      // sign.
      return QString::fromStdString("grew " + SignedK(node.figures.grewBytes, signs) + ", shrank " +
                                    SignedK(-node.figures.shrankBytes, signs));
    case Qt::ForegroundRole:
      // An empty value leaves a net of zero in the view's own text colour.
      if (index.column() != kNetColumn || node.figures.NetBytes() == 0) return {};
      return node.figures.NetBytes() > 0 ? kGrowthColour : kShrinkColour;
    case Qt::TextAlignmentRole:
      if (index.column() == kNetColumn) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case kGrewRole: return QVariant::fromValue<qlonglong>(node.figures.grewBytes);
    case kShrankRole: return QVariant::fromValue<qlonglong>(node.figures.shrankBytes);
    case kScaleRole: return QVariant::fromValue<qlonglong>(scale_);
    case kFolderRole: return FromLocal(node.folder);
    default: return {};
  }
}

QVariant SpaceTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kFolderColumn: return QStringLiteral("Folder");
    case kBarColumn: return QStringLiteral("Shrank \u2190 \u2192 Grew");
    case kNetColumn:
      return tree_.Measure() == GrowthMeasure::Disk ? QStringLiteral("Change on Disk") : QStringLiteral("Net Change");
    case kFilesColumn: return QStringLiteral("Files");
    default: return {};
  }
}

void SpaceBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);  // the selection's background
  const double scale = static_cast<double>(index.data(SpaceTreeModel::kScaleRole).toLongLong());
  const QRect area = option.rect.adjusted(4, 3, -4, -3);
  if (area.width() < 4 || area.height() < 2) return;
  const int centre = area.center().x();
  const int half = area.width() / 2;
  auto width = [&](qlonglong bytes) {
    // The scale is zero when no node grew or shrank; returning here also keeps it out of the
    // division below.
    if (scale <= 0 || bytes <= 0) return 0;
    // Any change at all shows as at least one pixel.
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(bytes) / scale * half)));
  };
  const int grew = width(index.data(SpaceTreeModel::kGrewRole).toLongLong());
  const int shrank = width(index.data(SpaceTreeModel::kShrankRole).toLongLong());
  // The view goes on using this painter for other cells, so the pen set below has to be put back.
  painter->save();
  painter->fillRect(QRect(centre, area.top(), grew, area.height()), kGrowthColour);
  // A rectangle is given by its left edge, so shrinkage starts its own width to the left of the
  // centre.
  painter->fillRect(QRect(centre - shrank, area.top(), shrank, area.height()), kShrinkColour);
  painter->setPen(option.palette.color(QPalette::Mid));
  painter->drawLine(centre, option.rect.top(), centre, option.rect.bottom());
  painter->restore();
}

}  // namespace quarro
