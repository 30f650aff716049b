/*
 * Leads a chosen drive through its scan and puts the window back afterwards. Start looks up the
 * snapshot and keeps the result in lookup_, then takes the initialize path or the update path,
 * which asks for a report name first. Both paths fill a ScanRequest and hand it to Run, which
 * executes it and turns exceptions into messages. The busy look, the disabled controls and the
 * scan state are set before the choice of path and undone once it returns.
 */
#include "runs/scan_start.h"

#include <exception>

#include "engine/drive_names.h"
#include "platform/api/error.h"
#include "runs/commit.h"

namespace quarro {
namespace {

// The hourglass for as long as a run lasts, however it ends.
class WaitPointer {
 public:
  explicit WaitPointer(ScanStartHost& host) : host_(host) { host_.SetWaitPointer(true); }
  ~WaitPointer() { host_.SetWaitPointer(false); }
  // A copy's destructor would take the hourglass away while the run still goes on.
  WaitPointer(const WaitPointer&) = delete;
  WaitPointer& operator=(const WaitPointer&) = delete;

 private:
  ScanStartHost& host_;
};

}  // namespace

void ScanStart::Start(const Drive* drive) {
  if (drive == nullptr) {
    // Nothing to scan: the panel closes as if cancelled.
    host_.PlayCue(kCueCancel);
    host_.HideDrivePanel();
    host_.ShowPreview();
    host_.EnableControls();
    return;
  }
  lookup_ = LookUpSnapshot(*drive, s_.homePath, s_.fs);
  host_.HideDrivePanel();
  // After a failed lookup fileExists is still true, so the scan goes on as for a drive that has a
  // snapshot.
  if (!lookup_.error.empty()) s_.dialogs.Message(lookup_.error);
  host_.ClearPreview();
  host_.DisableControls();
  host_.SetBusyLook(true);
  s_.state.StartScan();

  if (lookup_.fileExists) {
    const WaitPointer pointer(host_);
    if (host_.InitializeChecked()) {
      InitializeNewDrive(*drive);
    } else {
      UpdateInfo(*drive);
    }
  } else if (s_.dialogs.AskYesNo(NoDataFileText(drive->text) + " Create New Data File Now?") == Answer::Yes) {
    // Created only after the question is answered, so the hourglass is not up while the user
    // decides.
    const WaitPointer pointer(host_);
    InitializeNewDrive(*drive);
  }

  host_.SetBusyLook(false);
  s_.state.EndScan();
  host_.EnableControls();
}

void ScanStart::InitializeNewDrive(const Drive& drive) {
  ScanRequest request;
  request.kind = RunKind::Initialize;
  request.drive = drive;
  // Worked out from the given drive, not taken from lookup_, because this public method can be
  // called without Start.
  request.names = DriveNamesOf(drive.text, s_.homePath);
  request.options = host_.Options();
  Run(request);
}

// Relies on lookup_ holding the same drive, as Start has just arranged.
void ScanStart::UpdateInfo(const Drive& drive) {
  FileDialogRequest dialog;
  dialog.title = "Please Name the Update Report";
  dialog.filter = kReportFilter;
  dialog.defaultExtension = "rpt";
  dialog.initialName = DefaultReportName(lookup_.names);
  dialog.initialFolder = s_.homePath;
  const std::optional<FileChoice> choice = s_.dialogs.SaveFile(dialog);
  host_.RepaintWindow();
  // Leaves before a ScanRun exists, so a cancelled dialog touches no snapshot.
  if (!choice) {
    host_.ShowPreview();
    host_.PlayCue(kCueCancel);
    host_.ShowSaveCancelled();
    return;
  }
  host_.SetCurrentReport(choice->path, choice->title);

  ScanRequest request;
  request.kind = host_.InfoOnly() ? RunKind::InfoOnly : RunKind::Update;
  request.drive = drive;
  request.names = lookup_.names;
  request.options = host_.Options();
  request.reportPath = choice->path;
  // The time is absent when the lookup failed; 0 then stands in for it.
  request.snapshotTime = lookup_.timeStamp.value_or(0);
  Run(request);
}

// The handlers go from special to general: CommitIncomplete is a SystemError and would be reported
// as a plain failure if that came first, hiding that the snapshot was committed.
void ScanStart::Run(const ScanRequest& request) {
  try {
    ScanRun run(RunServices{s_.fs, s_.regional, host_.Host(), s_.state.Token(), s_.homePath}, request);
    run.Execute();
  } catch (const FolderBusy& e) {
    s_.dialogs.Message(e.what());  // nothing was shown of the run yet
    // and once the box has gone, the status line still says why.
    host_.Host().Warn(e.what());
  } catch (const CommitIncomplete& e) {
    host_.ShowRunFailed(request.drive.text.substr(0, 2) + " committed; but " + e.Message());
  } catch (const SystemError& e) {
    host_.ShowRunFailed(e.Message());
  } catch (const std::exception& e) {
    host_.ShowRunFailed(e.what());
  }
  host_.ShowRunEnd();
}

}  // namespace quarro
