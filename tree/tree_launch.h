// The launch of the directory space tree from the main window: the drive
// panel, "Nevermind", and "Continue" with its no-snapshot question, the busy
// state while the tree window loads and is shown, and the idle state after it.
// The main window supplies what is visible through TreeLaunchHost.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "engine/drive_names.h"
#include "platform/api/dialogs.h"
#include "platform/api/drive.h"
#include "platform/api/file_system.h"
#include "platform/api/regional_settings.h"
#include "runs/run_state.h"
#include "tree/tree_window.h"

namespace quarro {

// The visible steps of the launch, each done by the main window.
class TreeLaunchHost {
 public:
  virtual ~TreeLaunchHost() = default;
  virtual void SetStatus(std::string_view text) = 0;   // the status line
  virtual void LetEventsRun() = 0;                     // pending events run; the Exit click among them
  virtual void PlayCue(std::string_view wavName) = 0;  // plays only while sounds are on
  // picTreeSel; shown at left 240, top 1200, height 2415 twips, over the preview list.
  virtual void SetTreePanelVisible(bool visible) = 0;
  virtual void SetPreviewVisible(bool visible) = 0;  // lstPreview
  // "Find Changes", "&Options" and "&Print", which the drive panel switches off.
  virtual void SetPanelBlockedEnabled(bool enabled) = 0;
  virtual void EnableControls() = 0;
  virtual void DisableControls() = 0;
  virtual void SetClockVisible(bool visible) = 0;        // imgClock
  virtual void SetActionLabelVisible(bool visible) = 0;  // lblAction
  virtual void SetClockTimer(bool on) = 0;               // Timer1
  // Busy: "cxl.bmp" and no caption. Idle: "stop.ico" and "Exit Quarro".
  virtual void SetBusyLook(bool busy) = 0;
  virtual void SetWaitPointer(bool wait) = 0;         // the arrow with the hourglass
  virtual void SetTreeDriveToScanDrive() = 0;         // drvTree shows Drive1's drive again
  virtual void SetScanDrive(const Drive& drive) = 0;  // Drive1 takes the tree's drive
  // The initialize run of the drive, which writes its snapshot. The main
  // window shows a failed run's message itself; a host that throws
  // SystemError instead has the message shown by the launch. Either way the
  // launch then finds no snapshot and stays on the panel.
  virtual void InitializeNewDrive(const Drive& drive) = 0;
};

struct TreeLaunchServices {
  WorkState& state;
  FileSystem& fs;
  const RegionalSettings& regional;
  Dialogs& dialogs;
  std::string homePath;     // the data folder, where the snapshots are; with its closing separator
  std::string picturePath;  // where the tree window's pictures are; with its closing separator
};

enum class TreeLaunchEnd {
  Declined,    // no snapshot and the user answered No: the panel stays
  NotCreated,  // the initialize run failed or left no snapshot: the panel stays
  Cancelled,   // the Exit click cancelled the totals read: no window was shown
  NotShown,    // the snapshot could not be read: no window was shown
  Shown,       // the tree window was shown and has been closed
};

inline constexpr std::string_view kCreateDataFileQuestion = " Create New Data File Now?";

class TreeLaunch final : private TreeReadHost {
 public:
  // `names` are the main window's drive names, which name the tree's drive
  // after a launch.
  TreeLaunch(TreeLaunchServices services, TreeLaunchHost& host, TreeWindowFactory& windows, DriveNames& names)
      : s_(std::move(services)), host_(host), windows_(windows), names_(names) {}

  // The menu command "Show &Directory Space Tree": the drive panel.
  void ShowDrivePanel();
  // "Nevermind": back to idle without a tree.
  void Nevermind();
  // "Continue" with the drive chosen in the panel's drive list.
  TreeLaunchEnd Continue(const Drive& drive);

  // The snapshot the last tree was built from.
  const std::string& TreePath() const { return treePath_; }

 private:
  void SetStatus(std::string_view text) override { host_.SetStatus(text); }
  void LetEventsRun() override { host_.LetEventsRun(); }
  bool CancelRequested() const override { return s_.state.Token().IsCancelled(); }

  bool CreateSnapshot(const Drive& drive);
  void ShowBusy();
  TreeLaunchEnd ShowTreeWindow(const Drive& drive);
  void ShowIdle();

  TreeLaunchServices s_;
  TreeLaunchHost& host_;
  TreeWindowFactory& windows_;
  DriveNames& names_;
  std::string treePath_;
};

}  // namespace quarro
