/*
 * Takes the main window through a tree launch: the panel that picks a drive, the lookup of its
 * snapshot, the offer to make one, then the busy state, the modal tree window and the idle state
 * again. Continue sets names_ first, because CreateSnapshot looks for the new file under the path
 * held there. ShowBusy and ShowIdle bracket ShowTreeWindow, which turns its failures into an end
 * value.
 */
#include "tree/tree_launch.h"

#include <exception>

#include "platform/api/error.h"
#include "platform/api/sound_player.h"
#include "runs/scan_run.h"

namespace quarro {

void TreeLaunch::ShowDrivePanel() {
  host_.SetTreePanelVisible(true);
  host_.SetPanelBlockedEnabled(false);
  host_.SetPreviewVisible(false);
}

void TreeLaunch::Nevermind() {
  host_.SetTreeDriveToScanDrive();
  host_.SetPreviewVisible(true);
  host_.SetTreePanelVisible(false);
  host_.PlayCue(kCueCancel);
  host_.EnableControls();
}

TreeLaunchEnd TreeLaunch::Continue(const Drive& drive) {
  const SnapshotLookup lookup = LookUpSnapshot(drive, s_.homePath, s_.fs);
  names_ = lookup.names;
  // A lookup error is only reported; whether the launch goes on depends on fileExists alone.
  if (!lookup.error.empty()) s_.dialogs.Message(lookup.error);
  if (!lookup.fileExists) {
    if (s_.dialogs.AskYesNo(NoDataFileText(drive.text) + std::string(kCreateDataFileQuestion)) == Answer::No) {
      return TreeLaunchEnd::Declined;
    }
    // Both early returns come before ShowBusy, which is what hides the drive panel.
    if (!CreateSnapshot(drive)) return TreeLaunchEnd::NotCreated;
  }
  treePath_ = names_.snapshotPath;

  ShowBusy();
  const TreeLaunchEnd end = ShowTreeWindow(drive);
  ShowIdle();
  return end;
}

bool TreeLaunch::CreateSnapshot(const Drive& drive) {
  host_.SetWaitPointer(true);
  host_.SetScanDrive(drive);
  bool created = false;
  try {
    host_.InitializeNewDrive(drive);
    // A run that was cancelled or failed on its own leaves no snapshot: there
    // is then nothing to build a tree from.
    created = s_.fs.ModifiedTime(names_.snapshotPath).has_value();
  } catch (const SystemError& e) {
    // The pointer is restored before the message, so that the dialog doesn't open under an
    // hourglass.
    host_.SetWaitPointer(false);
    s_.dialogs.Message(e.Message());
    return false;
  }
  host_.SetWaitPointer(false);
  return created;
}

void TreeLaunch::ShowBusy() {
  host_.SetStatus("Building Directory Tree");
  host_.SetClockVisible(true);
  host_.SetTreePanelVisible(false);
  host_.SetActionLabelVisible(false);
  host_.SetClockTimer(true);
  host_.DisableControls();
  host_.SetBusyLook(true);
  s_.state.StartTree();
}

TreeLaunchEnd TreeLaunch::ShowTreeWindow(const Drive& drive) {
  // A failure is shown once and the launch goes on, so that the main window
  // always comes back to its idle state.
  try {
    const std::unique_ptr<TreeWindow> window = windows_.Make(
        TreeWindowRequest{s_.picturePath, treePath_, drive, TreeLoadServices{s_.fs, s_.regional, *this}});
    const TreeLoadResult loaded = window->Load();
    // A failure text can come with a built tree: for a damaged snapshot the message is shown
    // first, then the window with the folders read.
    if (!loaded.failure.empty()) s_.dialogs.Message(loaded.failure);
    if (loaded.end == TreeLoadEnd::Cancelled) return TreeLaunchEnd::Cancelled;
    if (loaded.end == TreeLoadEnd::Failed) return TreeLaunchEnd::NotShown;
    window->ShowModal();
    return TreeLaunchEnd::Shown;
  } catch (const SystemError& e) {
    s_.dialogs.Message(e.Description());
  } catch (const std::exception& e) {
    s_.dialogs.Message(e.what());
  }
  return TreeLaunchEnd::NotShown;
}

// Cancelled and failed loads end here too. The work state is ended before the controls are
// enabled.
void TreeLaunch::ShowIdle() {
  host_.SetBusyLook(false);
  s_.state.EndTree();
  host_.SetStatus(" ");
  host_.EnableControls();
  host_.SetPreviewVisible(true);
  host_.SetClockVisible(false);
  host_.SetClockTimer(false);
}

}  // namespace quarro
