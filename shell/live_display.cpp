#include "shell/live_display.h"

#include <QLabel>
#include <QListView>

#include "shell/preview_model.h"

namespace quarro {

void StatusLine::Show(std::string_view text) {
  text_.assign(text);
  pending_ = false;
  label_.setText(QString::fromLocal8Bit(text_.data(), static_cast<qsizetype>(text_.size())));
  last_.restart();
}

void StatusLine::ShowSoon(std::string_view text) {
  text_.assign(text);
  pending_ = true;
  if (!last_.isValid() || last_.elapsed() >= kLiveIntervalMs) ShowWaiting();
}

void StatusLine::ShowPending(bool now) {
  if (now || last_.elapsed() >= kLiveIntervalMs) ShowWaiting();
}

void StatusLine::ShowWaiting() {
  if (!pending_) return;
  pending_ = false;
  label_.setText(QString::fromLocal8Bit(text_.data(), static_cast<qsizetype>(text_.size())));
  last_.restart();
}

void PreviewFeed::Publish(bool now) {
  if (!now && last_.isValid() && last_.elapsed() < kLiveIntervalMs) return;
  model_.Publish();
  last_.restart();
  if (scrollPending_ && model_.PublishedCount() > 0) {
    scrollPending_ = false;
    const QModelIndex last = model_.index(static_cast<int>(model_.PublishedCount() - 1));
    list_.setCurrentIndex(last);
    list_.scrollTo(last, QAbstractItemView::PositionAtTop);
  }
}

}  // namespace quarro
