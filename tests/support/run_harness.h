// One drive on a temporary folder, a temporary program folder, and the
// objects a run is wired with, as the main window wires them; the regional
// settings are fixed English (United States) in UTC.
#pragma once

#include <string>

#include "engine/drive_names.h"
#include "platform/fixed_us_settings.h"
#include "platform/posix_file_system.h"
#include "runs/run_state.h"
#include "runs/scan_runs.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_tree.h"

namespace quarro::test {

struct RunHarness {
  TempTree tree;  // the drive's files
  TempTree home;  // the program folder
  PosixFileSystem posix;
  FileSystem* fs = &posix;
  FixedUsSettings us;
  OpenFiles files;
  RunValues values;
  RunState state;
  RecordingHost host{state, files, values};
  Drive drive{'c', "c: [t]", tree.Root()};
  CompareOptions options;

  std::string HomePath() const { return home.Root() + "/"; }
  DriveNames Names() const { return GetDrvName(drive.text, HomePath()); }
  std::string ReportPath() const { return home.Path("report.rpt"); }

  RunOutcome Init() {
    ScanRuns runs(*fs, us, files, values, host, HomePath());
    state.SetTag(kTagGoing);
    return runs.InitializeNewDrive(drive, Names(), options);
  }
  RunOutcome Update(bool infoOnly = false) {
    ScanRuns runs(*fs, us, files, values, host, HomePath());
    state.SetTag(kTagGoing);
    const auto stamp = posix.ModifiedTime(Names().DDFName);
    const RunOutcome outcome = runs.UpdateInfo(drive, Names(), UpdateRequest{ReportPath(), stamp.value_or(0), infoOnly}, options);
    totals = runs.Totals();
    return outcome;
  }
  // Starts the next run with a fresh display, as the scan start clears it.
  void ClearDisplay() {
    host.preview.clear();
    host.statuses.clear();
    host.messages.clear();
    host.pauses = 0;
  }

  std::string Snapshot() const { return ReadFileBytes(Names().DDFName); }
  std::string TempSnapshot() const { return ReadFileBytes(Names().TempName); }
  std::string Report() const { return ReadFileBytes(ReportPath()); }
  void WriteSnapshot(const std::string& bytes) const { WriteFileBytes(Names().DDFName, bytes); }

  UpdateTotals totals;
};

// A record as the walk writes it, with the fixed settings' stamp of kTime1998.
inline std::string Rec(long long size, const std::string& dir, const std::string& name,
                       const std::string& stamp = "1/5/98 3:04:05 PM   ") {
  return std::to_string(size) + ",\"" + stamp + "\",\"" + dir + "\",\"" + name + "\"\r\n";
}

}  // namespace quarro::test
