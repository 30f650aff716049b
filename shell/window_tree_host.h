// The main window as the host of the space tree's launch: the tree panel,
// the busy and idle display, and the initialize run for a drive without a
// snapshot.
#pragma once

#include "shell/frm_drive_info.h"
#include "tree/tree_launch.h"

namespace quarro {

class frmDriveInfo::TreeLaunchDisplay final : public TreeLaunchHost {
 public:
  explicit TreeLaunchDisplay(frmDriveInfo& window) : w_(window) {}

  void SetStatus(std::string_view text) override { w_.SetStatus(text); }
  void LetEventsRun() override { w_.services_.pump->LetEventsRun(); }
  void PlayCue(std::string_view wavName) override { w_.PlayCue(wavName); }
  void SetTreePanelVisible(bool visible) override;
  void SetPreviewVisible(bool visible) override;
  void SetPanelBlockedEnabled(bool enabled) override;
  void EnableControls() override { w_.SetRunControlsEnabled(true); }
  void DisableControls() override { w_.SetRunControlsEnabled(false); }
  void SetClockVisible(bool visible) override;
  void SetActionLabelVisible(bool visible) override;
  void SetClockTimer(bool on) override { w_.SetClockTimer(on); }
  void SetBusyLook(bool busy) override { w_.SetExitButtonBusy(busy); }
  void SetWaitPointer(bool wait) override { w_.SetWaitPointer(wait); }
  void SetTreeDriveToScanDrive() override;
  void SetScanDrive(const Drive& drive) override;
  void InitializeNewDrive(const Drive& drive) override;

 private:
  frmDriveInfo& w_;
};

}  // namespace quarro
