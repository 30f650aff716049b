// One drive on a temporary folder, a temporary program folder, and the
// objects a run is wired with, as the main window wires them; the regional
// settings are fixed English (United States) in UTC.
#pragma once

#include <string>

#include "engine/drive_names.h"
#include "platform/fixed_us_settings.h"
#include "platform/system_file_system.h"
#include "runs/run_state.h"
#include "runs/scan_run.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_tree.h"

namespace quarro::test {

struct RunHarness {
  TempTree tree;              // the drive's files
  TempTree home;              // the program folder
  SystemFileSystem systemFs;  // the POSIX one, or the standard library's on Windows
  FileSystem* fs = &systemFs;
  FixedUsSettings us;
  WorkState state;
  RecordingHost host{state};
  Drive drive{'c', "c: [t]", tree.Root()};
  CompareOptions options;
  int threads = 0;  // of the walk; 0 for the default

  std::string dataFolder() const { return home.Root() + "/"; }
  DriveNames Names() const { return DriveNamesOf(drive.text, dataFolder()); }
  std::string ReportPath() const { return home.Path("report.rpt"); }

  RunServices Services() { return RunServices{*fs, us, host, state.Token(), dataFolder()}; }

  RunOutcome Init() {
    ScanRequest request;
    request.kind = RunKind::Initialize;
    request.drive = drive;
    request.names = Names();
    request.options = options;
    request.threads = threads;
    state.StartScan();
    return ScanRun(Services(), request).Execute();
  }
  // The update run's request, as the scan start makes it.
  ScanRequest UpdateRequest(bool infoOnly = false) {
    ScanRequest request;
    request.kind = infoOnly ? RunKind::InfoOnly : RunKind::Update;
    request.drive = drive;
    request.names = Names();
    request.options = options;
    request.threads = threads;
    request.reportPath = ReportPath();
    request.snapshotTime = systemFs.ModifiedTime(Names().snapshotPath).value_or(0);
    return request;
  }
  RunOutcome Update(bool infoOnly = false) {
    ScanRun run(Services(), UpdateRequest(infoOnly));
    state.StartScan();
    const RunOutcome outcome = run.Execute();
    totals = run.Totals();
    bytes = run.Bytes();
    return outcome;
  }
  // Starts the next run with a fresh display, as the scan start clears it.
  void ClearDisplay() {
    host.preview.clear();
    host.statuses.clear();
    host.messages.clear();
    host.warnings.clear();
    host.pauses = 0;
  }

  std::string Snapshot() const { return ReadFileBytes(Names().snapshotPath); }
  std::string TempSnapshot() const { return ReadFileBytes(Names().tempSnapshotPath); }
  std::string Report() const { return ReadFileBytes(ReportPath()); }
  void WriteSnapshot(const std::string& records) const { WriteFileBytes(Names().snapshotPath, records); }

  UpdateTotals totals;
  MergeTotals bytes;  // the last update run's byte totals
};

// A record as the walk writes it, with the fixed settings' stamp of kTime1998.
inline std::string Rec(long long size, const std::string& dir, const std::string& name,
                       const std::string& stamp = "1/5/98 3:04:05 PM   ") {
  return std::to_string(size) + ",\"" + stamp + "\",\"" + dir + "\",\"" + name + "\"\r\n";
}

}  // namespace quarro::test
