// The main window as the host of a scan run, of its start and of the space
// tree's launch: what the walk and the run show goes to the window's panels,
// and the walk's pauses run the window's events.
#pragma once

#include <vector>

#include "platform/api/drive.h"
#include "runs/scan_run.h"
#include "runs/scan_start.h"
#include "shell/window_actions.h"
#include "tree/tree_launch.h"

namespace quarro {

class OptionBoxes;
class PreviewPane;
class RunIndicator;
class ScanDrivePanel;
class TreeDrivePanel;

// Sends what a run reports to the window's parts: status, clock and outcome to the indicator,
// lines to the preview's model, views, questions and sounds to the window. It holds only
// references, so all four objects must outlive it.
class WindowRunHost final : public RunHost {
 public:
  WindowRunHost(WindowActions& window, RunIndicator& indicator, PreviewPane& preview, OptionBoxes& boxes)
      : w_(window), indicator_(indicator), preview_(preview), boxes_(boxes) {}

  // May appear late, as it goes through SetStatusSoon; Warn sets its text directly.
  void SetStatus(std::string_view text) override;
  void AddPreviewLine(std::string_view text, std::optional<Rgb> colour) override;
  std::size_t PreviewLineCount() const override;
  void ScrollPreviewToLast() override;
  // Publishes pending lines if their interval has passed, then runs events. Handlers run in the
  // middle of the walk, so the window's state may differ when this returns.
  void LetEventsRun() override;
  // Publishes everything first, so that the lines leading up to the message are already in view
  // when it appears.
  void ShowMessage(std::string_view text) override;
  void Warn(std::string_view text) override;

  void PlayCue(std::string_view wavName) override { w_.PlayCue(wavName); }
  void ShowClock() override;
  void SetClockTimer(bool on) override;
  // Publishes the pending lines before it switches the view, while the scan start's ShowPreview
  // only switches.
  void ShowPreview() override;
  void UncheckInitialize() override;
  void EnableCurrentReport() override { w_.EnableCurrentReport(); }
  void EndInfoOnly() override { w_.EndInfoOnly(); }
  void SetOutcome(std::string_view word) override;
  void ShowOutcome() override;
  bool AllowEmptySnapshot(std::string_view situation) override;
  void ShowNotCommitted(std::string_view situation) override;

 private:
  WindowActions& w_;
  RunIndicator& indicator_;
  PreviewPane& preview_;
  OptionBoxes& boxes_;
};

// Covers the time around a run: it clears the last run's traces, sets the busy and idle looks and
// shows how the run ended. What happens during the run goes through the RunHost that Host() hands
// out.
class WindowScanStartHost final : public ScanStartHost {
 public:
  WindowScanStartHost(WindowActions& window, RunHost& run, RunIndicator& indicator, PreviewPane& preview,
                      OptionBoxes& boxes)
      : w_(window), run_(run), indicator_(indicator), preview_(preview), boxes_(boxes) {}

  RunHost& Host() override { return run_; }
  void HideDrivePanel() override;
  void ShowPreview() override { w_.ShowView(MainView::Preview); }
  // Closes the find bar before emptying the model, so the filter is gone before new lines arrive,
  // then resets the outcome word and the status.
  void ClearPreview() override;
  void EnableControls() override { w_.SetRunControlsEnabled(true); }
  void DisableControls() override { w_.SetRunControlsEnabled(false); }
  void SetBusyLook(bool busy) override { w_.SetBusyLook(busy); }
  void SetWaitPointer(bool wait) override { w_.SetWaitPointer(wait); }
  void PlayCue(std::string_view wavName) override { w_.PlayCue(wavName); }
  void RepaintWindow() override { w_.RepaintWindow(); }
  void SetCurrentReport(const std::string& path, const std::string& title) override {
    w_.SetCurrentReport(path, title);
  }
  // Stops the clock and publishes the last lines before the message is shown, and marks the window
  // as failed after it.
  void ShowRunFailed(const std::string& message) override;
  void ShowSaveCancelled() override;
  void ShowRunEnd() override;
  CompareOptions Options() const override;
  bool InitializeChecked() const override;
  bool InfoOnly() const override { return w_.InfoOnly(); }

 private:
  WindowActions& w_;
  RunHost& run_;
  RunIndicator& indicator_;
  PreviewPane& preview_;
  OptionBoxes& boxes_;
};

class WindowTreeLaunchHost final : public TreeLaunchHost {
 public:
  WindowTreeLaunchHost(WindowActions& window, RunIndicator& indicator, ScanDrivePanel& scanPanel,
                       TreeDrivePanel& treePanel, ScanStart& scans)
      : w_(window), indicator_(indicator), scanPanel_(scanPanel), treePanel_(treePanel), scans_(scans) {}

  void SetStatus(std::string_view text) override;
  void LetEventsRun() override { w_.LetEventsRun(); }
  void PlayCue(std::string_view wavName) override { w_.PlayCue(wavName); }
  // Hiding blanks the window only if the tree panel is the current view. After
  // SetPreviewVisible(true), SetTreePanelVisible(false) therefore leaves the preview in place;
  // SetPreviewVisible follows the same rule.
  void SetTreePanelVisible(bool visible) override;
  void SetPreviewVisible(bool visible) override;
  void SetPanelBlockedEnabled(bool enabled) override { w_.SetStartersEnabled(enabled); }
  void EnableControls() override { w_.SetRunControlsEnabled(true); }
  void DisableControls() override { w_.SetRunControlsEnabled(false); }
  void SetClockVisible(bool visible) override;
  void SetActionLabelVisible(bool visible) override;
  void SetClockTimer(bool on) override;
  void SetBusyLook(bool busy) override { w_.SetBusyLook(busy); }
  void SetWaitPointer(bool wait) override { w_.SetWaitPointer(wait); }
  // Leaves the tree panel's choice alone when no scan drive is chosen.
  void SetTreeDriveToScanDrive() override;
  void SetScanDrive(const Drive& drive) override;
  // Also moves the scan panel's choice to this drive, and keeps the tree panel disabled until the
  // run has returned.
  void InitializeNewDrive(const Drive& drive) override;

 private:
  WindowActions& w_;
  RunIndicator& indicator_;
  ScanDrivePanel& scanPanel_;
  TreeDrivePanel& treePanel_;
  ScanStart& scans_;
};

}  // namespace quarro
