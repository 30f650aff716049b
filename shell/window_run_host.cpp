#include "shell/window_run_host.h"

#include <QAction>
#include <QCheckBox>
#include <QListView>

#include "shell/frm_drive_info.h"
#include "shell/preview_model.h"

namespace quarro {

void WindowRunHost::SetStatus(std::string_view text) { w_.SetWalkStatus(text); }

void WindowRunHost::AddPreviewLine(std::string_view text, std::optional<Rgb> colour) {
  w_.Preview().Append(text, colour);
}

std::size_t WindowRunHost::PreviewLineCount() const { return w_.Preview().LineCount(); }

void WindowRunHost::ScrollPreviewToLast() { w_.ScrollPreviewToLast(); }

void WindowRunHost::LetEventsRun() {
  w_.PublishPreview(false);
  w_.Services().pump->LetEventsRun();
}

bool WindowRunHost::CancelRequested() const { return w_.QuitButState().IsCancel() || w_.Ending(); }

void WindowRunHost::ShowMessage(std::string_view text) {
  w_.PublishPreview(true);
  w_.Services().dialogs->Message(text);
}

void WindowRunHost::PlayCue(std::string_view wavName) { w_.PlayCue(wavName); }

void WindowRunHost::ShowClock() { w_.ShowClock(); }

void WindowRunHost::SetClockTimer(bool on) { w_.SetClockTimer(on); }

void WindowRunHost::ShowPreview() {
  w_.PublishPreview(true);
  w_.lstPreview->show();
}

void WindowRunHost::UncheckInitialize() { w_.chkInitialize->setChecked(false); }

void WindowRunHost::EnableCurrentReport() { w_.mnuCurRep->setEnabled(true); }

void WindowRunHost::EndInfoOnly() {
  // The view-info-only command itself takes its check mark off and enables
  // "Initialize Info Only" again.
  if (w_.InfoOnly()) w_.mneInfoOnly_Click();
}

void WindowRunHost::SetOutcome(std::string_view word) { w_.SetOutcome(word, w_.TitleBarColour()); }

void WindowRunHost::ShowOutcome() { w_.ShowOutcome(); }

}  // namespace quarro
