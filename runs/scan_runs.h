// The file steps of the two scan runs, shared by the window and the terminal
// front end: an initialize run builds a drive's snapshot; an update run also
// merges the walk with the old snapshot, writes the report with its header
// and totals, and commits unless "View Info Only" was chosen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/drive_names.h"
#include "engine/engine.h"
#include "platform/drives.h"
#include "platform/file_system.h"
#include "platform/regional_settings.h"

namespace quarro {

// The window side of a run. Each hook is one visible step, called in the
// order the run takes; a front end without such a display keeps the defaults.
class RunHost : public EngineHost {
 public:
  virtual void PlayCue(std::string_view /*wavName*/) {}
  virtual void ShowClock() {}                     // the action label gives way to the turning clock
  virtual void SetClockTimer(bool /*on*/) {}
  virtual void ShowPreview() {}
  virtual void UncheckInitialize() {}             // a finished initialize run turns "Initialize Info Only" off
  virtual void EnableCurrentReport() {}           // "Current &Report" prints this run's report
  virtual void EndInfoOnly() {}                   // "View Info Only" held for this one run
  virtual void SetOutcome(std::string_view /*word*/) {}  // the action label's text, in the title-bar colour
  virtual void ShowOutcome() {}                   // the action label returns, the clock goes
};

enum class RunOutcome { Finished, Cancelled };

inline constexpr std::string_view kCueStart = "start.wav";
inline constexpr std::string_view kCueDone = "done.wav";
inline constexpr std::string_view kCueCancel = "cxl.wav";
inline constexpr std::string_view kCueIntro = "intro.wav";

// What choosing a drive finds out about its snapshot.
struct SnapshotLookup {
  DriveNames names;
  bool fileExists = true;
  std::optional<std::int64_t> timeStamp;  // the snapshot's modified time
  std::string error;  // set when the time could not be read for another reason than absence
};

// The names of the drive's files and whether it has a snapshot yet. An error
// other than absence yields the message "error " + description + "Called From
// GetDrvName", and the drive counts as having a snapshot.
SnapshotLookup LookUpSnapshot(const Drive& drive, const std::string& homePath, FileSystem& fs);

// A report is never written over one of the program's own files (a
// snapshot, the temporary snapshot, the settings file): throws SystemError.
void RefuseProgramFileAsReport(const std::string& reportPath, const std::string& homePath);

// "Quarro Has No Data File for " + drive text + " yet."
std::string NoDataFileText(std::string_view driveText);

struct UpdateRequest {
  std::string reportPath;     // the report the user named
  std::int64_t timeStamp = 0; // the old snapshot's modified time, for the header line
  bool infoOnly = false;      // leave the snapshot as it is
};

// The closing figures of an update run, as texts.
struct UpdateTotals {
  std::string added, deleted, changed, net;
  bool netNegative = false;
};

class ScanRuns {
 public:
  ScanRuns(FileSystem& fs, const RegionalSettings& regional, OpenFiles& files, RunValues& values, RunHost& host,
           std::string homePath)
      : fs_(fs), regional_(regional), files_(files), v_(values), host_(host), homePath_(std::move(homePath)) {}

  // Both throw SystemError when a step fails; by then every file of the run
  // is closed and nothing is committed.
  RunOutcome InitializeNewDrive(const Drive& drive, const DriveNames& names, CompareOptions options);
  RunOutcome UpdateInfo(const Drive& drive, const DriveNames& names, const UpdateRequest& request,
                        CompareOptions options);

  const UpdateTotals& Totals() const { return totals_; }

 private:
  void Walk(const Drive& drive, CompareOptions options);
  void WriteTotals();

  FileSystem& fs_;
  const RegionalSettings& regional_;
  OpenFiles& files_;
  RunValues& v_;
  RunHost& host_;
  std::string homePath_;
  UpdateTotals totals_;
};

// A drive's root as the walk starts from it: the first two characters of the
// drive text and a backslash, "c:\".
std::string DriveRootPath(std::string_view driveText);

}  // namespace quarro
