// The names of a drive's own files, all formed from its drive text.
#pragma once

#include <string>
#include <string_view>

namespace quarro {

// The program's own files in its folder, besides the snapshots.
inline constexpr const char* kTempSnapshotName = "ddf.tmp";
inline constexpr const char* kSettingsFileName = "bstr.bin";
inline constexpr const char* kLockFileName = "quarro.lck";  // held by the run under way
// An update run's changes until it ends (changes/change_spill.h).
inline constexpr const char* kChangesSpillName = "changes.tmp";
inline constexpr const char* kSnapshotPartSuffix = ".new";  // a snapshot being committed
// A drive's old snapshot that a run found damaged, kept beside the new one.
inline constexpr const char* kDamagedSnapshotSuffix = ".damaged";
// The space each folder of a drive's snapshot takes on the disk, beside it.
inline constexpr const char* kDiskTotalsSuffix = ".disk";
// A drive's exclusions: "exclude-c.txt" for c:.
inline constexpr std::string_view kExclusionListPrefix = "exclude-";
inline constexpr std::string_view kExclusionListSuffix = ".txt";
// The program's folders inside its data folder.
inline constexpr const char* kHistoryFolderName = "history";
inline constexpr const char* kReportsFolderName = "reports";

struct DriveNames {
  int colonPos = 0;              // position (from 1) of the first ":" in the drive text
  std::string driveTag;          // the drive tag: "c: [data]" gives "cX"
  std::string snapshotPath;      // the drive's snapshot: dataFolder + "Ddf" + driveTag + "Dir.ddf"
  std::string tempSnapshotPath;  // the one temporary snapshot: dataFolder + "ddf.tmp"
};

// A drive text without a colon (none of ours) is tagged as if the colon
// followed its whole text.
DriveNames DriveNamesOf(std::string_view driveText, std::string_view homePath);

// The name of a drive's exclusions list: "exclude-c.txt" (the letter in
// lower case).
std::string ExclusionListName(char letter);

// True for the name of one of the program's own files: a drive's snapshot
// ("Ddf" + tag + "Dir.ddf"), its part being committed (+ ".new"), its
// damaged predecessor (+ ".damaged"), its folders' space on the disk
// (+ ".disk", and that being committed, + ".disk.new"), the temporary
// snapshot, the changes' spill file, the settings file, the lock file, the
// drive map file, a drive's exclusions list (and its part being written,
// + ".new").
bool IsProgramFileName(std::string_view fileName);

// True for the name of a file shipped with the program: its pictures,
// sounds and help.
bool IsShippedFileName(std::string_view fileName);

// What the report dialogs offer: Quarro's reports.
inline constexpr const char* kReportFilter = "Quarro Report Files|*.rpt";

// The report name a save dialog offers for a drive: driveTag + "Report.rpt".
std::string DefaultReportName(const DriveNames& names);

}  // namespace quarro
