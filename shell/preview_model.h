// The lines of the preview list: text and an optional text colour each. The
// texts lie end to end in one buffer, so a million lines cost little more
// than their characters. Appended lines reach the view only when they are
// published, which the window does at the walk's pauses: the view then
// lays itself out once for many lines instead of once per line.
#pragma once

#include <QAbstractListModel>
#include <QSize>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_host.h"
#include "shell/preview_filter.h"

class QListView;
class QWidget;

namespace quarro {

class PreviewModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit PreviewModel(QObject* parent = nullptr);

  void Append(std::string_view text, std::optional<Rgb> colour);
  // Every line, published or not.
  std::size_t LineCount() const { return colours_.size(); }
  std::string_view TextAt(std::size_t line) const;
  std::optional<Rgb> ColourAt(std::size_t line) const;
  // The line of the most characters; empty while there is none.
  std::string_view LongestLine() const { return colours_.empty() ? std::string_view() : TextAt(longest_); }

  // Lets the view see the lines appended since the last call.
  void Publish();
  std::size_t PublishedCount() const { return published_; }

  // Removes every line.
  void Clear();
  // Clears the text and the colour of every line; the number of lines stays.
  void Blank();

  // Every line as the find sees them.
  PreviewLinesView Lines() const { return PreviewLinesView{text_, ends_}; }
  // The view shows only these lines, in this order, until ShowAllLines.
  // Lines appended meanwhile are shown when the filter ends.
  void ShowOnly(std::vector<std::uint32_t> lines);
  void ShowAllLines();
  bool Filtered() const { return filtered_; }
  // The line a row of the view shows.
  std::size_t LineOfRow(int row) const {
    return filtered_ ? rows_[static_cast<std::size_t>(row)] : static_cast<std::size_t>(row);
  }

  // The size of one line in the view; its width is that of the list's column.
  void SetLineSize(QSize size);
  QSize LineSize() const { return lineSize_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  static constexpr std::uint32_t kHasColour = 0x01000000;

  std::string text_;                    // every line's text, end to end
  std::vector<std::size_t> ends_;       // where each line's text ends in text_
  std::vector<std::uint32_t> colours_;  // 0x01RRGGBB, or 0 for the default colour
  std::size_t published_ = 0;
  std::size_t longest_ = 0;  // the line of the most characters
  bool filtered_ = false;
  std::vector<std::uint32_t> rows_;  // the lines shown while filtered
  QSize lineSize_{100, 16};
};

// A list of preview lines as the main window shows them: black on white,
// every line the same height, none cut short.
QListView* NewPreviewList(PreviewModel* model, QWidget* parent, const char* name);

}  // namespace quarro
