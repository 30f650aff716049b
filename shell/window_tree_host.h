// The main window as the host of the space tree's launch: the drive panel,
// the busy and idle display, and the initialize run for a drive without a
// snapshot.
#pragma once

#include "tree/tree_launch.h"

namespace quarro {

class frmDriveInfo;

class WindowTreeHost final : public TreeLaunchHost {
 public:
  explicit WindowTreeHost(frmDriveInfo& window) : w_(window) {}

  void SetStatus(std::string_view text) override;
  void LetEventsRun() override;
  void PlayCue(std::string_view wavName) override;
  void SetTreePanelVisible(bool visible) override;
  void SetPreviewVisible(bool visible) override;
  void SetPanelBlockedEnabled(bool enabled) override;
  void EnableControls() override;
  void DisableControls() override;
  void SetClockVisible(bool visible) override;
  void SetActionLabelVisible(bool visible) override;
  void SetClockTimer(bool on) override;
  void SetQuitButBusyLook(bool busy) override;
  void SetWaitPointer(bool wait) override;
  void SetTreeDriveToScanDrive() override;
  void SetScanDrive(const Drive& drive) override;
  void InitializeNewDrive(const Drive& drive) override;

 private:
  frmDriveInfo& w_;
};

}  // namespace quarro
