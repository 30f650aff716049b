#include "shell/window_tree_host.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QToolButton>

#include "shell/frm_drive_info.h"

namespace quarro {

void WindowTreeHost::SetStatus(std::string_view text) { w_.SetStatus(text); }

void WindowTreeHost::LetEventsRun() { w_.Services().pump->LetEventsRun(); }

void WindowTreeHost::PlayCue(std::string_view wavName) { w_.PlayCue(wavName); }

void WindowTreeHost::SetTreePanelVisible(bool visible) {
  if (visible) {
    // The panel opens over the preview list, wherever it was designed.
    w_.Place(w_.picTreeSel, 240, 1200, 3975, 2415);
    w_.picTreeSel->show();
    w_.picTreeSel->raise();
  } else {
    w_.picTreeSel->hide();
  }
}

void WindowTreeHost::SetPreviewVisible(bool visible) { w_.lstPreview->setVisible(visible); }

void WindowTreeHost::SetPanelBlockedEnabled(bool enabled) {
  w_.cmdUpdate->setEnabled(enabled);
  w_.mnuOptions->menuAction()->setEnabled(enabled);
  w_.mnuPrint->menuAction()->setEnabled(enabled);
}

void WindowTreeHost::EnableControls() { w_.EnableControls(); }

void WindowTreeHost::DisableControls() { w_.DisableControls(); }

void WindowTreeHost::SetClockVisible(bool visible) { w_.imgClock->setVisible(visible); }

void WindowTreeHost::SetActionLabelVisible(bool visible) { w_.lblAction->setVisible(visible); }

void WindowTreeHost::SetClockTimer(bool on) { w_.SetClockTimer(on); }

void WindowTreeHost::SetQuitButBusyLook(bool busy) {
  if (busy) {
    w_.ShowQuitButBusy();
  } else {
    w_.ShowQuitButIdle();
  }
}

void WindowTreeHost::SetWaitPointer(bool wait) {
  if (wait) {
    w_.setCursor(Qt::BusyCursor);
  } else {
    w_.unsetCursor();
  }
}

void WindowTreeHost::SetTreeDriveToScanDrive() { w_.drvTree->setCurrentIndex(w_.Drive1->currentIndex()); }

void WindowTreeHost::SetScanDrive(const Drive& drive) { w_.SelectDrive(drive.letter); }

void WindowTreeHost::InitializeNewDrive(const Drive& drive) {
  // The panel stays in view during the run, but its buttons cannot start a
  // second run, or leave the panel, before this one has ended.
  w_.picTreeSel->setEnabled(false);
  w_.SelectDrive(drive.letter);
  w_.InitializeNewDrive();
  w_.picTreeSel->setEnabled(true);
}

}  // namespace quarro
