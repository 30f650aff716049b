/*
 * Limits how often a walk redraws its displays: StatusLine and PreviewFeed each time their last
 * redraw and hold newer content back until kLiveIntervalMs has passed or the caller wants it now.
 * No timer runs here, so what is held back appears only through a later call. ElidingLabel draws
 * the status text shortened to its width, while text() keeps it whole.
 */
#include "shell/live_display.h"

#include <QListView>
#include <QPainter>
#include <QStyle>

#include "shell/preview_model.h"

namespace quarro {

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
}

void ElidingLabel::SetFullText(const QString& text) {
  setText(text);
  UpdateElision();
}

QSize ElidingLabel::minimumSizeHint() const {
  // Only the height: however long the text, the window keeps its width.
  return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidingLabel::sizeHint() const { return {0, QLabel::sizeHint().height()}; }

void ElidingLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  UpdateElision();
}

void ElidingLabel::UpdateElision() {
  // The margin lies on both sides of the text; paintEvent takes off the same amount, so the
  // tooltip and the drawn text agree.
  const int room = contentsRect().width() - 2 * margin();
  elided_ = fontMetrics().horizontalAdvance(text()) > room;
  // While shortened the whole text is the tooltip; otherwise the label has
  // none of its own, so the status bar's shows.
  setToolTip(elided_ ? text() : QString());
}

void ElidingLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
  style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

void StatusLine::Show(std::string_view text) {
  text_.assign(text);
  // A folder text still waiting is dropped here, as text_ has just been overwritten.
  pending_ = false;
  label_.SetFullText(QString::fromLocal8Bit(text_.data(), static_cast<qsizetype>(text_.size())));
  last_.restart();
}

void StatusLine::ShowSoon(std::string_view text) {
  text_.assign(text);
  pending_ = true;
  // The first text has no earlier one to wait for. After that, a text 100 ms after the last waits,
  // and one at 150 ms is shown.
  if (!last_.isValid() || last_.elapsed() >= kLiveIntervalMs) ShowWaiting();
}

void StatusLine::ShowPending(bool now) {
  if (now || last_.elapsed() >= kLiveIntervalMs) ShowWaiting();
}

void StatusLine::ShowWaiting() {
  if (!pending_) return;
  pending_ = false;
  label_.SetFullText(QString::fromLocal8Bit(text_.data(), static_cast<qsizetype>(text_.size())));
  last_.restart();
}

void PreviewFeed::Publish(bool now) {
  if (!now && last_.isValid() && last_.elapsed() < kLiveIntervalMs) return;
  model_.Publish();
  last_.restart();
  // While the model is empty the request stays pending for a later call.
  if (scrollPending_ && model_.PublishedCount() > 0) {
    scrollPending_ = false;
    const QModelIndex last = model_.index(static_cast<int>(model_.PublishedCount() - 1));
    // The last line becomes the current one without being selected.
    list_.selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    list_.scrollTo(last, QAbstractItemView::PositionAtTop);
  }
}

}  // namespace quarro
