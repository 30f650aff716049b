#include "shell/window_run_host.h"

#include <QAction>
#include <QCheckBox>

#include "shell/preview_model.h"

namespace quarro {

void frmDriveInfo::RunDisplay::SetStatus(std::string_view text) { w_.status_->ShowSoon(text); }

void frmDriveInfo::RunDisplay::AddPreviewLine(std::string_view text, std::optional<Rgb> colour) {
  w_.preview_->Append(text, colour);
}

std::size_t frmDriveInfo::RunDisplay::PreviewLineCount() const { return w_.preview_->LineCount(); }

void frmDriveInfo::RunDisplay::ScrollPreviewToLast() { w_.feed_->ScrollToLastWhenShown(); }

void frmDriveInfo::RunDisplay::LetEventsRun() {
  w_.PublishPreview(false);
  // The Exit click may come in here and set the run's cancel token.
  w_.services_.pump->LetEventsRun();
}

void frmDriveInfo::RunDisplay::ShowMessage(std::string_view text) {
  w_.PublishPreview(true);
  w_.services_.dialogs->Message(text);
}

// Shown at once in the status line; the walk's next folder text replaces it
// no sooner than the status line's interval later.
void frmDriveInfo::RunDisplay::Warn(std::string_view text) { w_.status_->Show(text); }

void frmDriveInfo::RunDisplay::PlayCue(std::string_view wavName) { w_.PlayCue(wavName); }

void frmDriveInfo::RunDisplay::ShowClock() { w_.ShowClock(); }

void frmDriveInfo::RunDisplay::SetClockTimer(bool on) { w_.SetClockTimer(on); }

void frmDriveInfo::RunDisplay::ShowPreview() {
  w_.PublishPreview(true);
  w_.SetMode(WindowMode::Preview);
}

void frmDriveInfo::RunDisplay::UncheckInitialize() { w_.initializeBox_->setChecked(false); }

void frmDriveInfo::RunDisplay::EnableCurrentReport() { w_.printCurrentAction_->setEnabled(true); }

void frmDriveInfo::RunDisplay::EndInfoOnly() {
  // The View Info Only command itself takes its check mark off and enables
  // "Initialize Info Only" again.
  if (w_.infoOnly_) w_.ToggleInfoOnly();
}

void frmDriveInfo::RunDisplay::SetOutcome(std::string_view word) { w_.SetOutcome(word, w_.TitleBarColour()); }

void frmDriveInfo::RunDisplay::ShowOutcome() { w_.ShowOutcome(); }

bool frmDriveInfo::RunDisplay::AllowEmptySnapshot(std::string_view situation) {
  w_.PublishPreview(true);
  // No by default: a disk that is not mounted must not wipe what the
  // snapshot knew at a press of Enter.
  return w_.services_.dialogs->AskYesNo(std::string(situation) + " Make this the new snapshot?", Answer::No) ==
         Answer::Yes;
}

void frmDriveInfo::RunDisplay::ShowNotCommitted(std::string_view situation) {
  // In red, as every run that ends without its commit.
  w_.SetOutcome("Canceled", kOutcomeRed);
  w_.ShowOutcome();
  w_.SetStatus("Not committed: " + std::string(situation));
}

}  // namespace quarro
