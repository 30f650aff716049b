/*
 * Carries out the tree launch's requests on the main window's own widgets. Showing the tree panel
 * or the preview goes through SetMode, as one mode_ decides which is in view. The drive methods
 * work by list position, so both drive lists and services_.drives must keep the same order.
 */
#include "shell/window_tree_host.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "runs/scan_start.h"

namespace quarro {

void frmDriveInfo::TreeLaunchDisplay::SetTreePanelVisible(bool visible) {
  if (visible) {
    w_.SetMode(WindowMode::TreePanel);
  } else if (w_.mode_ == WindowMode::TreePanel) {
    w_.SetMode(WindowMode::Blank);
  }
}

// Hiding acts only while the preview is the current mode, so a late request cannot blank another
// panel.
void frmDriveInfo::TreeLaunchDisplay::SetPreviewVisible(bool visible) {
  if (visible) {
    w_.SetMode(WindowMode::Preview);
  } else if (w_.mode_ == WindowMode::Preview) {
    w_.SetMode(WindowMode::Blank);
  }
}

void frmDriveInfo::TreeLaunchDisplay::SetPanelBlockedEnabled(bool enabled) {
  w_.findChangesButton_->setEnabled(enabled);
  w_.optionsMenu_->menuAction()->setEnabled(enabled);
  w_.printMenu_->menuAction()->setEnabled(enabled);
}

void frmDriveInfo::TreeLaunchDisplay::SetClockVisible(bool visible) { w_.busyClock_->setVisible(visible); }

void frmDriveInfo::TreeLaunchDisplay::SetActionLabelVisible(bool visible) { w_.actionLabel_->setVisible(visible); }

void frmDriveInfo::TreeLaunchDisplay::SetTreeDriveToScanDrive() {
  // Copies the position, not the letter; with nothing chosen, -1 is copied and clears the tree's
  // choice too.
  w_.treeDriveList_->setCurrentIndex(w_.driveList_->currentIndex());
}

void frmDriveInfo::TreeLaunchDisplay::SetScanDrive(const Drive& drive) {
  const std::vector<Drive>& drives = w_.services_.drives;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    // A letter not in the list leaves the choice as it was.
    if (drives[i].letter == drive.letter) w_.driveList_->setCurrentIndex(static_cast<int>(i));
  }
}

void frmDriveInfo::TreeLaunchDisplay::InitializeNewDrive(const Drive& drive) {
  // The panel stays in view during the run, but its buttons cannot start a
  // second run, or leave the panel, before this one has ended.
  w_.treePanel_->setEnabled(false);
  SetScanDrive(drive);
  w_.EndIntro();
  w_.scanStart_->InitializeNewDrive(drive);
  w_.treePanel_->setEnabled(true);
}

}  // namespace quarro
