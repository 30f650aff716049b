// The snapshot engine: the walk of a drive in its fixed descending order
// (ScanDir) and, in update runs, the merge of that walk with the old snapshot
// (CompareFile) that yields the change lines and the byte totals.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine_host.h"
#include "engine/open_files.h"
#include "engine/snapshot_record.h"
#include "platform/file_system.h"
#include "platform/regional_settings.h"

namespace quarro {

inline constexpr std::string_view kVerbChecking = "Checking ";
inline constexpr std::string_view kVerbInitializing = "Initializing For: ";

// The reader state of the old snapshot.
enum class ReaderState {
  Read,  // the next comparison first reads the next old record
  Hold,  // it keeps the current old record
};

// The values a run shares with the walk and the comparison.
struct RunValues {
  std::string Verb1;                      // the run's mode word; compares only when it is "Checking "
  bool WriteCode = false;                 // the walk writes each file's record while it is on
  ReaderState actcode = ReaderState::Hold;
  std::string LastHeader;                 // folder of the last "In " header line
  std::int64_t TotAdded = 0;
  std::int64_t TotDeleted = 0;
  std::int64_t TotChanged = 0;            // new size minus old size, summed over resized files
  bool OldSnapshotEnded = false;          // set once a damaged old snapshot was reported

  // The current file, set by the walk.
  std::int64_t NewLen = 0;
  std::string NewStamp, NewDir, NewFile;
  bool NewTwin = false;  // on a case-sensitive system: a name differing from it in letter case only exists
  // The current old record; an empty one (no folder, no name) ranks before every file.
  std::int64_t OldLen = 0;
  std::string OldStamp, OldDir, OldFile;
  bool OldTwin = false;  // the old record next to it differs from it in letter case only
};

struct CompareOptions {
  bool sizeDate = true;    // "Size / Timestaps": report resized and re-dated files
  bool addsDeletes = true; // "Adds / Deletes": write the lines of added and deleted files
};

// A folder as the walk visits it: its path as a folder list shows it (a
// drive root with its backslash, "c:\", any other folder without, "c:\beta")
// and the system's own path of it.
struct WalkFolder {
  std::string path;
  std::string native;
  bool caseTwin = false;  // the folder, or one above it, has a twin differing in letter case only
};

inline constexpr int kFilesPerPause = 151;
inline constexpr std::string_view kDamagedSnapshotMessage = "oops, read past end";

class SnapshotEngine {
 public:
  SnapshotEngine(RunValues& values, OpenFiles& files, FileSystem& fs, const RegionalSettings& regional,
                 EngineHost& host, CompareOptions options)
      : v_(values), files_(files), fs_(fs), regional_(regional), host_(host), options_(options) {}

  // Walks a folder and everything below it: the subfolders from the last to
  // the first, each with all below it, then the folder's own files from the
  // last name to the first. Events run on entry and every 151st file step.
  void ScanDir(const WalkFolder& folder);

  // The comparison step of one file step; true asks the walk to run the same
  // file step again (after a Deleted verdict).
  bool CompareFile();
  void CheckSizeDate();
  void AddHeader(const std::string& dir);

 private:
  void FileStep(const std::string& folderText, bool folderTwin, const FileInfo& file);
  bool ReadAhead();
  bool RanksAfter(const std::string& a, const std::string& b, bool twins) const;
  const std::string& StampText(std::int64_t mtime);
  void ReadOldRecord();
  void ReportChange(std::string_view previewText, std::string_view reportText, Rgb colour);

  RunValues& v_;
  OpenFiles& files_;
  FileSystem& fs_;
  const RegionalSettings& regional_;
  EngineHost& host_;
  CompareOptions options_;

  // Many files share a modified time; their 20-character texts are kept.
  struct StampEntry {
    std::int64_t mtime = 0;
    bool used = false;
    std::string text;
  };
  std::array<StampEntry, 256> stamps_{};
  // The old snapshot is read one record ahead, and the record before the
  // current one is kept, so that twins differing in letter case only are seen.
  SnapshotRecord next_;
  bool haveNext_ = false;
  bool primed_ = false;
  std::string prevDir_, prevFile_;
};

// Marks the names of a sorted listing that differ from a neighbour in letter
// case only (possible on case-sensitive file systems).
void MarkCaseTwins(FolderListing& listing);

// The folder text of a walked folder: its path with a closing backslash (a
// drive root keeps its one backslash).
std::string FolderText(std::string_view path);

// The path of a subfolder as a folder list shows it.
std::string SubfolderPath(std::string_view parentPath, std::string_view name);

}  // namespace quarro
