// What tells the user how a run goes: in the window's corner the outcome
// word ("Idle", "Finished", "Canceled" in red) or, while a run works, the
// turning clock in its place; and the status line along the window's foot,
// which the walk feeds with its folders a few times a second.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api/twips.h"
#include "shell/live_display.h"

class QLabel;
class QStatusBar;
class QTimer;

namespace quarro {

inline constexpr QColor kOutcomeRed{255, 0, 0};  // "Canceled" and "Failed"

class RunIndicator final : public QWidget {
 public:
  RunIndicator(const Twips& twips, QWidget* parent);

  // The status line, for the window to put at its foot.
  QStatusBar* StatusBar() const { return statusBar_; }
  void LoadClockFrames(const std::string& assetPath);

  // The clock turns where the outcome word was, and back.
  void ShowClock();
  void ShowOutcome();
  void SetClockVisible(bool visible);
  void SetOutcomeVisible(bool visible);
  void SetOutcome(std::string_view word, QColor colour);
  // The colour of a plain outcome: the nearest the toolkit has to the
  // active title bar.
  static QColor TitleBarColour();
  void SetClockTurning(bool on);

  // The whole status text, at once.
  void SetStatus(std::string_view text);
  // The walk's folder texts: the newest is shown a few times a second.
  void SetStatusSoon(std::string_view text);
  void ShowPendingStatus(bool now);

 private:
  void TurnClock();

  QLabel* outcome_;           // lblAction
  QLabel* clock_;             // imgClock
  QStatusBar* statusBar_;     // Stat2
  ElidingLabel* statusText_;  // Stat2Text
  QTimer* clockTimer_;        // Timer1
  std::optional<StatusLine> status_;
  std::array<QPixmap, 4> clockFrames_;
  int clockStep_ = 0;
};

}  // namespace quarro
