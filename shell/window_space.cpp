// The main window's side of "Where Did the Space Go?": the command is
// offered while the chosen drive has history, and opens one window that
// follows the drive chosen when it is opened.
#include <QAction>

#include "platform/api/error.h"
#include "shell/drive_lists.h"
#include "shell/frm_drive_info.h"
#include "shell/space_history.h"
#include "shell/space_window.h"

namespace quarro {

void frmDriveInfo::UpdateSpaceCommand() {
  const Drive* drive = ChosenScanDrive();
  bool has = false;
  try {
    has = drive != nullptr && HasSpaceHistory(*services_.fs, services_.dataFolder, drive->letter);
  } catch (const SystemError&) {
    // A history folder that cannot be read offers nothing to show.
  }
  spaceAction_->setEnabled(has);
}

void frmDriveInfo::RefreshSpaceWindow() {
  if (space_ != nullptr && space_->isVisible()) space_->ShowDrive(space_->ShownDrive());
}

void frmDriveInfo::ShowSpaceWindow() {
  const Drive* drive = ChosenScanDrive();
  if (drive == nullptr) return;
  if (space_ == nullptr) {
    space_ = new SpaceWindow(
        SpaceWindowServices{services_.dataFolder, services_.fs, services_.regional, services_.dialogs,
                            services_.launcher, services_.help, helpFile_, &driveLists_->Drives()},
        *drive, this);
  } else {
    space_->ShowDrive(*drive);
  }
  space_->show();
  space_->raise();
  space_->activateWindow();
}

}  // namespace quarro
