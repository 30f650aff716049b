#include "shell/window_scan_start_host.h"

#include <QCheckBox>

#include "shell/preview_model.h"

namespace quarro {

void frmDriveInfo::ScanStartDisplay::HideDrivePanel() {
  // The preview list stays hidden until a run shows it.
  if (w_.mode_ == WindowMode::DrivePanel) w_.SetMode(WindowMode::Blank);
}

void frmDriveInfo::ScanStartDisplay::ShowPreview() { w_.SetMode(WindowMode::Preview); }

void frmDriveInfo::ScanStartDisplay::ClearPreview() {
  w_.EndIntro();
  w_.CloseFindBar();
  w_.preview_->Clear();
}

void frmDriveInfo::ScanStartDisplay::SetCurrentReport(const std::string& path, const std::string& title) {
  w_.SetCurrentReport(path, title);
}

void frmDriveInfo::ScanStartDisplay::ShowRunFailed(const std::string& message) {
  // The run has closed its files already; the window goes back to idle, so
  // that the next run starts afresh.
  w_.SetClockTimer(false);
  w_.PublishPreview(true);
  w_.services_.dialogs->Message(message);
  w_.ShowFailed(message);
}

void frmDriveInfo::ScanStartDisplay::ShowSaveCancelled() {
  w_.SetOutcome("Canceled", kOutcomeRed);
  w_.SetStatus(kCancelledStatus);
}

bool frmDriveInfo::ScanStartDisplay::InitializeChecked() const { return w_.initializeBox_->isChecked(); }

}  // namespace quarro
