#include "shell/preview_model.h"

#include <QColor>
#include <algorithm>

namespace quarro {

PreviewModel::PreviewModel(QObject* parent) : QAbstractListModel(parent) {}

void PreviewModel::Append(std::string_view text, std::optional<Rgb> colour) {
  text_.append(text);
  ends_.push_back(text_.size());
  colours_.push_back(colour ? kHasColour | (std::uint32_t{colour->r} << 16) | (std::uint32_t{colour->g} << 8) |
                                  std::uint32_t{colour->b}
                            : 0);
}

std::string_view PreviewModel::TextAt(std::size_t line) const {
  const std::size_t begin = line == 0 ? 0 : ends_[line - 1];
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
  beginInsertRows(QModelIndex(), static_cast<int>(published_), static_cast<int>(count - 1));
  published_ = count;
  endInsertRows();
}

void PreviewModel::Clear() {
  beginResetModel();
  text_.clear();
  ends_.clear();
  colours_.clear();
  published_ = 0;
  endResetModel();
}

void PreviewModel::Blank() {
  text_.clear();
  std::fill(ends_.begin(), ends_.end(), std::size_t{0});
  std::fill(colours_.begin(), colours_.end(), std::uint32_t{0});
  if (published_ > 0) emit dataChanged(index(0), index(static_cast<int>(published_ - 1)));
}

void PreviewModel::SetLineSize(QSize size) {
  if (size == lineSize_) return;
  lineSize_ = size;
  if (published_ > 0) emit dataChanged(index(0), index(static_cast<int>(published_ - 1)), {Qt::SizeHintRole});
}

int PreviewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(published_);
}

QVariant PreviewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= published_) return {};
  const auto line = static_cast<std::size_t>(index.row());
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

}  // namespace quarro
