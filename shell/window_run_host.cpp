#include "shell/window_run_host.h"

#include "shell/drive_panels.h"
#include "shell/option_boxes.h"
#include "shell/preview_model.h"
#include "shell/preview_pane.h"
#include "shell/run_indicator.h"

namespace quarro {

// ---- The run --------------------------------------------------------------------

void WindowRunHost::SetStatus(std::string_view text) { indicator_.SetStatusSoon(text); }

void WindowRunHost::AddPreviewLine(std::string_view text, std::optional<Rgb> colour) {
  preview_.Model().Append(text, colour);
}

std::size_t WindowRunHost::PreviewLineCount() const { return preview_.Model().LineCount(); }

void WindowRunHost::ScrollPreviewToLast() { preview_.ScrollToLastWhenShown(); }

void WindowRunHost::LetEventsRun() {
  w_.PublishPreview(false);
  // The Stop click may come in here and set the run's cancel token.
  w_.LetEventsRun();
}

void WindowRunHost::ShowMessage(std::string_view text) {
  w_.PublishPreview(true);
  w_.Message(text);
}

// Shown at once in the status line; the walk's next folder text replaces it
// no sooner than the status line's interval later.
void WindowRunHost::Warn(std::string_view text) { indicator_.SetStatus(text); }

void WindowRunHost::ShowClock() { indicator_.ShowClock(); }

void WindowRunHost::SetClockTimer(bool on) { indicator_.SetClockTurning(on); }

void WindowRunHost::ShowPreview() {
  w_.PublishPreview(true);
  w_.ShowView(MainView::Preview);
}

void WindowRunHost::UncheckInitialize() { boxes_.UncheckInitialize(); }

void WindowRunHost::SetOutcome(std::string_view word) { indicator_.SetOutcome(word, RunIndicator::TitleBarColour()); }

void WindowRunHost::ShowOutcome() { indicator_.ShowOutcome(); }

bool WindowRunHost::AllowEmptySnapshot(std::string_view situation) {
  w_.PublishPreview(true);
  // No by default: a disk that is not mounted must not wipe what the
  // snapshot knew at a press of Enter.
  return w_.AskYesNoDefaultNo(std::string(situation) + " Make this the new snapshot?");
}

void WindowRunHost::ShowNotCommitted(std::string_view situation) {
  // In red, as every run that ends without its commit.
  indicator_.SetOutcome("Canceled", kOutcomeRed);
  indicator_.ShowOutcome();
  indicator_.SetStatus("Not committed: " + std::string(situation));
}

// ---- The run's start --------------------------------------------------------------

void WindowScanStartHost::HideDrivePanel() {
  // The preview list stays hidden until a run shows it.
  if (w_.CurrentView() == MainView::DrivePanel) w_.ShowView(MainView::Blank);
}

void WindowScanStartHost::ClearPreview() {
  w_.EndIntro();
  preview_.CloseFindBar();
  preview_.Model().Clear();
  // Nothing of the last run's end, or of an error before this run, stays in
  // view while this one starts.
  indicator_.SetOutcome("Idle", RunIndicator::TitleBarColour());
  indicator_.SetStatus("");
}

void WindowScanStartHost::ShowRunFailed(const std::string& message) {
  // The run has closed its files already; the window goes back to idle, so
  // that the next run starts afresh.
  indicator_.SetClockTurning(false);
  w_.PublishPreview(true);
  w_.Message(message);
  w_.ShowFailed(message);
}

void WindowScanStartHost::ShowSaveCancelled() {
  indicator_.SetOutcome("Canceled", kOutcomeRed);
  indicator_.SetStatus(kCancelledStatus);
}

void WindowScanStartHost::ShowRunEnd() {
  w_.PublishPreview(true);
  w_.AfterRun();
}

CompareOptions WindowScanStartHost::Options() const { return boxes_.Options(); }

bool WindowScanStartHost::InitializeChecked() const { return boxes_.InitializeChecked(); }

// ---- The space tree's launch ---------------------------------------------------------

void WindowTreeLaunchHost::SetStatus(std::string_view text) { indicator_.SetStatus(text); }

void WindowTreeLaunchHost::SetTreePanelVisible(bool visible) {
  if (visible) {
    w_.ShowView(MainView::TreePanel);
  } else if (w_.CurrentView() == MainView::TreePanel) {
    w_.ShowView(MainView::Blank);
  }
}

void WindowTreeLaunchHost::SetPreviewVisible(bool visible) {
  if (visible) {
    w_.ShowView(MainView::Preview);
  } else if (w_.CurrentView() == MainView::Preview) {
    w_.ShowView(MainView::Blank);
  }
}

void WindowTreeLaunchHost::SetClockVisible(bool visible) { indicator_.SetClockVisible(visible); }

void WindowTreeLaunchHost::SetActionLabelVisible(bool visible) { indicator_.SetOutcomeVisible(visible); }

void WindowTreeLaunchHost::SetClockTimer(bool on) { indicator_.SetClockTurning(on); }

void WindowTreeLaunchHost::SetTreeDriveToScanDrive() {
  if (const auto letter = scanPanel_.Drives().Chosen()) treePanel_.Drives().Choose(*letter);
}

void WindowTreeLaunchHost::SetScanDrive(const Drive& drive) { scanPanel_.Drives().Choose(drive.letter); }

void WindowTreeLaunchHost::InitializeNewDrive(const Drive& drive) {
  // The panel stays in view during the run, but its buttons cannot start a
  // second run, or leave the panel, before this one has ended.
  treePanel_.setEnabled(false);
  SetScanDrive(drive);
  w_.EndIntro();
  scans_.InitializeNewDrive(drive);
  treePanel_.setEnabled(true);
}

}  // namespace quarro
