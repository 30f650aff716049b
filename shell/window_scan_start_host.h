// The main window as the host of the scan start: the drive panel closing,
// the busy and idle looks around a run, the report's save dialog and what a
// failed run shows.
#pragma once

#include "runs/scan_start.h"
#include "shell/frm_drive_info.h"

namespace quarro {

class frmDriveInfo::ScanStartDisplay final : public ScanStartHost {
 public:
  explicit ScanStartDisplay(frmDriveInfo& window) : w_(window) {}

  RunHost& Host() override { return w_.Host(); }
  void HideDrivePanel() override;
  void ShowPreview() override;
  void ClearPreview() override;
  void EnableControls() override { w_.SetRunControlsEnabled(true); }
  void DisableControls() override { w_.SetRunControlsEnabled(false); }
  void SetBusyLook(bool busy) override { w_.SetExitButtonBusy(busy); }
  void SetWaitPointer(bool wait) override { w_.SetWaitPointer(wait); }
  void PlayCue(std::string_view wavName) override { w_.PlayCue(wavName); }
  void RepaintWindow() override { w_.repaint(); }
  void SetCurrentReport(const std::string& path, const std::string& title) override;
  void ShowRunFailed(const std::string& message) override;
  void ShowSaveCancelled() override;
  void ShowRunEnd() override {
    w_.PublishPreview(true);
    w_.RefreshSpaceWindow();
  }

  CompareOptions Options() const override { return w_.Options(); }
  bool InitializeChecked() const override;
  bool InfoOnly() const override { return w_.infoOnly_; }

 private:
  frmDriveInfo& w_;
};

}  // namespace quarro
