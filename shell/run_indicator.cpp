/*
 * Builds the corner widget, an outcome word and a clock laid in one grid cell, plus a status bar,
 * then switches and feeds them on request. Showing the clock and turning it are separate calls:
 * the timer steps the picture whether or not the clock is visible, so a caller stops it as well as
 * swapping the word back. Status text passes through a StatusLine to a label in the bar.
 */
#include "shell/run_indicator.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "shell/guarded_application.h"
#include "shell/ui_fonts.h"

namespace quarro {
namespace {

QString Text(std::string_view s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

// Every word the corner shows; it is wide enough for the widest of them at
// any font size, so none is ever cut.
constexpr const char* kOutcomeWords[] = {"Idle", "Done", "Finished", "Canceled", "Failed"};

}  // namespace

RunIndicator::RunIndicator(const Twips& twips, QWidget* parent) : QWidget(parent) {
  setObjectName("RunIndicator");
  outcome_ = new QLabel(QStringLiteral("Idle"), this);
  outcome_->setObjectName("lblAction");
  outcome_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  outcome_->setFont(UiFont(kArialFamilies, 18, true));
  int widest = 0;
  for (const char* word : kOutcomeWords) {
    widest = std::max(widest, outcome_->fontMetrics().horizontalAdvance(QString::fromLatin1(word)));
  }
  // Two average characters are added as a margin: a widest word of 120 pixels and an average of 10
  // ask for 140, unless the scaled 2100 twips is more.
  outcome_->setMinimumWidth(std::max(twips.Px(2100), widest + outcome_->fontMetrics().averageCharWidth() * 2));

  clock_ = new QLabel(this);
  clock_->setObjectName("imgClock");
  clock_->setPixmap(QPixmap(QStringLiteral(":/form/clock.bmp")));
  clock_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  clock_->setToolTip(QStringLiteral("Something to Watch While Quarro is \"On the Beat\""));
  clock_->setMinimumSize(twips.Px(1125), twips.Px(1125));
  clock_->hide();

  // The word and the clock take the same place; the corner keeps the room of
  // the larger while either shows.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(outcome_, 0, 0, Qt::AlignHCenter | Qt::AlignVCenter);
  grid->addWidget(clock_, 0, 0, Qt::AlignHCenter | Qt::AlignTop);
  QSizePolicy keep = sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  outcome_->setSizePolicy(keep);
  clock_->setSizePolicy(keep);

  // The bar is a child of `parent`, not of this widget, so the window can place it apart from the
  // corner.
  statusBar_ = new QStatusBar(parent);
  statusBar_->setObjectName("Stat2");
  statusBar_->setToolTip(QStringLiteral("Details Quarro's Acitivity"));
  statusBar_->setMinimumHeight(twips.Px(375));
  statusText_ = new ElidingLabel(statusBar_);
  statusText_->setObjectName("Stat2Text");
  statusBar_->addWidget(statusText_, 1);
  // Needs the label to exist already; the status calls below use `status_` without checking it.
  status_.emplace(*statusText_);

  clockTimer_ = new QTimer(this);
  clockTimer_->setObjectName("Timer1");
  clockTimer_->setInterval(500);
  connect(clockTimer_, &QTimer::timeout, this, Guarded(this, &RunIndicator::TurnClock));
}

// The names are appended directly, so `assetPath` needs its closing separator. Until this has run
// the frames are null pixmaps, and a turning clock would blank the picture set in the constructor.
void RunIndicator::LoadClockFrames(const std::string& assetPath) {
  static const char* const kClockFiles[4] = {"clock1.bmp", "clock2.bmp", "clock3.bmp", "clock4.bmp"};
  // A missing picture leaves an empty frame; the program goes on.
  for (std::size_t i = 0; i < clockFrames_.size(); ++i) clockFrames_[i] = QPixmap(Text(assetPath + kClockFiles[i]));
}

void RunIndicator::ShowClock() {
  outcome_->hide();
  clock_->show();
}

void RunIndicator::ShowOutcome() {
  outcome_->show();
  clock_->hide();
}

void RunIndicator::SetClockVisible(bool visible) { clock_->setVisible(visible); }

void RunIndicator::SetOutcomeVisible(bool visible) { outcome_->setVisible(visible); }

void RunIndicator::SetOutcome(std::string_view word, QColor colour) {
  QPalette p = outcome_->palette();
  p.setColor(QPalette::WindowText, colour);
  outcome_->setPalette(p);
  outcome_->setText(Text(word));
}

QColor RunIndicator::TitleBarColour() {
  // The highlight colour, which follows the user's colour settings as well.
  return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

// Stopping keeps the step, so the next start goes on from the following frame.
void RunIndicator::SetClockTurning(bool on) { on ? clockTimer_->start() : clockTimer_->stop(); }

// The step is raised first and used less one, so the ticks show frames 0, 1, 2 and 3; after the
// fourth it returns to 0. At 500 ms a tick, a full turn takes two seconds.
void RunIndicator::TurnClock() {
  ++clockStep_;
  clock_->setPixmap(clockFrames_[static_cast<std::size_t>(clockStep_ - 1)]);
  if (clockStep_ > 3) clockStep_ = 0;
}

void RunIndicator::SetStatus(std::string_view text) { status_->Show(text); }

void RunIndicator::SetStatusSoon(std::string_view text) { status_->ShowSoon(text); }

void RunIndicator::ShowPendingStatus(bool now) { status_->ShowPending(now); }

}  // namespace quarro
