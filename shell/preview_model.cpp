/*
 * Keeps the preview's lines as one text buffer with end offsets and packed colours, and offers
 * them to a Qt view as rows. Append only fills the storage; Publish then announces the whole batch
 * as new rows. While a filter is on, rows_ maps rows to lines and Publish just moves its count on,
 * so the new lines appear with the reset in ShowAllLines.
 */
#include "shell/preview_model.h"

#include <QColor>
#include <QListView>
#include <algorithm>

namespace quarro {

PreviewModel::PreviewModel(QObject* parent) : QAbstractListModel(parent) {}

void PreviewModel::Append(std::string_view text, std::optional<Rgb> colour) {
  // Runs before the line is stored, so ends_.size() is the index it is about to get. Among equally
  // long lines the first one stays.
  if (!ends_.empty() && text.size() > TextAt(longest_).size()) longest_ = ends_.size();
  text_.append(text);
  ends_.push_back(text_.size());
  // The flag bit tells black from no colour: black is stored as 0x01000000, no colour as 0, and
  // 255, 128, 0 as 0x01FF8000.
  colours_.push_back(colour ? kHasColour | (std::uint32_t{colour->r} << 16) | (std::uint32_t{colour->g} << 8) |
                                  std::uint32_t{colour->b}
                            : 0);
}

std::string_view PreviewModel::TextAt(std::size_t line) const {
  const std::size_t begin = line == 0 ? 0 : ends_[line - 1];
  // The view points into text_, so a later Append, Clear or Blank can invalidate it.
  return std::string_view(text_).substr(begin, ends_[line] - begin);
}

std::optional<Rgb> PreviewModel::ColourAt(std::size_t line) const {
  const std::uint32_t c = colours_[line];
  if ((c & kHasColour) == 0) return std::nullopt;
  return Rgb{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
}

void PreviewModel::Publish() {
  const std::size_t count = LineCount();
  if (count == published_) return;
  if (filtered_) {
    published_ = count;
    return;
  }
  // The last row is inclusive: going from 3 published lines to 5 announces rows 3 to 4. published_
  // may change only between the begin and end calls, as rowCount reports it.
  beginInsertRows(QModelIndex(), static_cast<int>(published_), static_cast<int>(count - 1));
  published_ = count;
  endInsertRows();
}

void PreviewModel::ShowOnly(std::vector<std::uint32_t> lines) {
  beginResetModel();
  filtered_ = true;
  rows_ = std::move(lines);
  endResetModel();
}

void PreviewModel::ShowAllLines() {
  if (!filtered_) return;
  beginResetModel();
  filtered_ = false;
  rows_.clear();
  rows_.shrink_to_fit();
  endResetModel();
}

void PreviewModel::Clear() {
  beginResetModel();
  filtered_ = false;
  rows_.clear();
  text_.clear();
  ends_.clear();
  colours_.clear();
  published_ = 0;
  longest_ = 0;
  endResetModel();
}

void PreviewModel::Blank() {
  text_.clear();
  longest_ = 0;
  // With every end at 0 each line reads as empty, while the line count and the indexes in rows_
  // stay valid.
  std::fill(ends_.begin(), ends_.end(), std::size_t{0});
  std::fill(colours_.begin(), colours_.end(), std::uint32_t{0});
  if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

void PreviewModel::SetLineSize(QSize size) {
  if (size == lineSize_) return;
  lineSize_ = size;
  if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {Qt::SizeHintRole});
}

int PreviewModel::rowCount(const QModelIndex& parent) const {
  // A flat list has no children, so only the invisible root has rows.
  if (parent.isValid()) return 0;
  return static_cast<int>(filtered_ ? rows_.size() : published_);
}

QVariant PreviewModel::data(const QModelIndex& index, int role) const {
  // LineOfRow and TextAt index without checks, so a row out of range has to stop here.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const std::size_t line = LineOfRow(index.row());
  switch (role) {
    case Qt::DisplayRole: {
      const std::string_view text = TextAt(line);
      return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::ForegroundRole: {
      const auto colour = ColourAt(line);
      if (!colour) return {};
      return QColor(colour->r, colour->g, colour->b);
    }
    case Qt::SizeHintRole: return lineSize_;
    default: return {};
  }
}

QListView* NewPreviewList(PreviewModel* model, QWidget* parent, const char* name) {
  auto* list = new QListView(parent);
  list->setObjectName(name);
  list->setModel(model);
  // The view may then take one item's size for all of them instead of asking for every line; this
  // fits the single LineSize of the model.
  list->setUniformItemSizes(true);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->setTextElideMode(Qt::ElideNone);
  QPalette white = list->palette();
  white.setColor(QPalette::Base, Qt::white);
  white.setColor(QPalette::Text, Qt::black);
  list->setPalette(white);
  return list;
}

}  // namespace quarro
