// The scan start, from the drive chosen in the drive panel to the idle
// window after the run: the snapshot lookup, the no-snapshot question, the
// report's save dialog, the run itself and what a failure shows. The main
// window supplies what is visible through ScanStartHost.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/api/dialogs.h"
#include "platform/api/drive.h"
#include "platform/api/file_system.h"
#include "platform/api/regional_settings.h"
#include "runs/run_state.h"
#include "runs/scan_run.h"

namespace quarro {

// The visible steps of a scan start, each done by the main window.
class ScanStartHost {
 public:
  virtual ~ScanStartHost() = default;
  virtual RunHost& Host() = 0;        // what the run shows goes there
  virtual void HideDrivePanel() = 0;  // DrvSelBox goes; the preview stays hidden
  virtual void ShowPreview() = 0;     // lstPreview, after a cancelled save dialog
  virtual void ClearPreview() = 0;
  virtual void EnableControls() = 0;
  virtual void DisableControls() = 0;
  // Busy: "cxl.bmp" and no caption. Idle: "stop.ico" and "Exit Quarro".
  virtual void SetBusyLook(bool busy) = 0;
  virtual void SetWaitPointer(bool wait) = 0;          // the arrow with the hourglass
  virtual void PlayCue(std::string_view wavName) = 0;  // plays only while sounds are on
  virtual void RepaintWindow() = 0;                    // after the save dialog has gone
  virtual void SetCurrentReport(const std::string& path, const std::string& title) = 0;
  // A failed run: the clock stops, the lines so far are shown, then the
  // message "code : description", and the action label returns.
  virtual void ShowRunFailed(const std::string& message) = 0;
  // The report's save dialog was cancelled: the outcome says so.
  virtual void ShowSaveCancelled() = 0;
  // The lines a run appended are all shown, and its last status text.
  virtual void ShowRunEnd() = 0;

  // The options boxes and "View Info Only" as they stand when a run starts.
  virtual CompareOptions Options() const = 0;
  virtual bool InitializeChecked() const = 0;
  virtual bool InfoOnly() const = 0;
};

struct ScanStartServices {
  FileSystem& fs;
  const RegionalSettings& regional;
  Dialogs& dialogs;
  WorkState& state;
  std::string homePath;  // the program folder, with its closing separator
};

class ScanStart {
 public:
  ScanStart(ScanStartServices services, ScanStartHost& host) : s_(std::move(services)), host_(host) {}

  // "Continue" in the drive panel with `drive` chosen (null: no drive at all).
  void Start(const Drive* drive);

  // The initialize run of a drive; failures are shown, not thrown.
  void InitializeNewDrive(const Drive& drive);

  // The drive names of the latest drive chosen, here or by the tree launch.
  DriveNames& Names() { return lookup_.names; }

 private:
  void UpdateInfo(const Drive& drive);
  void Run(const ScanRequest& request);

  ScanStartServices s_;
  ScanStartHost& host_;
  SnapshotLookup lookup_;
};

}  // namespace quarro
