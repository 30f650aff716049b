// The two displays a walk feeds all the time, the status line and the
// preview list. Each shows the newest state at most a few times a second:
// that is all anyone can read, and the walk pays nothing in between.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <string>
#include <string_view>

class QListView;

namespace quarro {

class PreviewModel;

inline constexpr int kLiveIntervalMs = 150;

// A one-line label that never asks for more room than it is given: a text
// too long for its width is drawn shortened in the middle ("/usr/sh…/x.h"),
// and the whole text becomes its tooltip while it is shortened. text()
// always holds the whole text.
class ElidingLabel final : public QLabel {
 public:
  explicit ElidingLabel(QWidget* parent = nullptr);

  void SetFullText(const QString& text);
  bool IsElided() const { return elided_; }

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateElision();
  bool elided_ = false;
};

class StatusLine {
 public:
  explicit StatusLine(ElidingLabel& label) : label_(label) {}

  // The whole text is replaced at once.
  void Show(std::string_view text);
  // The walk's folder texts: the newest is shown when the interval has
  // passed since the last one, and by ShowPending.
  void ShowSoon(std::string_view text);
  // A text still waiting is shown, with `now` false only once the interval
  // has passed.
  void ShowPending(bool now);

 private:
  void ShowWaiting();

  ElidingLabel& label_;
  std::string text_;
  bool pending_ = false;
  QElapsedTimer last_;
};

class PreviewFeed {
 public:
  PreviewFeed(PreviewModel& model, QListView& list) : model_(model), list_(list) {}

  // Lets the list see the lines appended so far; with `now` false at most
  // once an interval, so that a long list is laid out seldom.
  void Publish(bool now);
  // The list scrolls so that its last line is its first visible one, when
  // its new lines are shown.
  void ScrollToLastWhenShown() { scrollPending_ = true; }

 private:
  PreviewModel& model_;
  QListView& list_;
  QElapsedTimer last_;
  bool scrollPending_ = false;
};

}  // namespace quarro
