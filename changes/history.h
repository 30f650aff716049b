// The history of a drive and the reports of scheduled runs, as the data
// folder keeps them:
//   history/<drive letter>/<UTC start>.jsonl  the changes of every update run
//                                             that committed, newest 200 runs
//                                             or 1 GB, whichever is smaller
//   history/<drive letter>/last.jsonl         the changes of the last run of
//                                             any kind (View Info Only too)
//   reports/<letter>-<local time>.rpt         the reports of `--report auto`
// Everything goes through the FileSystem: the folders are the program's own,
// never reached through a link, and every step can be made to fail in a test.
//
// A run's changes become part of the history with its snapshot's commit:
// before the snapshot is renamed into place, the changes are on the disk as a
// pending entry that names the new snapshot by its fingerprint; after the
// rename the entry takes its run's name. A crash in between leaves the
// pending entry, which the next run keeps when the drive's snapshot is the
// one it names and removes when it is not. So the data folder holds the old
// snapshot with the old history, or the new snapshot with its run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fingerprint.h"
#include "platform/api/file_system.h"

namespace quarro {

inline constexpr std::size_t kHistoryMaxRuns = 200;
inline constexpr std::uint64_t kHistoryMaxBytes = std::uint64_t{1} << 30;
inline constexpr std::string_view kLastRunFileName = "last.jsonl";
inline constexpr std::size_t kAutomaticReportsKept = 200;

// "HOME/history/c/" (the letter in lower case).
std::string HistoryFolder(const std::string& homePath, char driveLetter);
// "HOME/reports/".
std::string ReportsFolder(const std::string& homePath);
// A run's file name: "20261217T131621Z.jsonl"; the n-th run of the same
// second (n from 2) has "-n" before ".jsonl".
std::string HistoryFileName(std::int64_t utcSeconds, int sequence = 1);
// The moment a history file name stands for; nullopt for any other name.
std::optional<std::int64_t> HistoryFileTime(std::string_view fileName);

struct HistoryRun {
  std::string path;
  std::int64_t time = 0;  // from its name: when the run started, UTC
  int sequence = 1;       // 2, 3, ... for later runs of the same second
  std::uint64_t bytes = 0;
};

class HistoryStore {
 public:
  HistoryStore(FileSystem& fs, std::string homePath, char driveLetter);

  const std::string& Folder() const { return folder_; }
  std::string LastRunFile() const { return folder_ + std::string(kLastRunFileName); }

  // The drive's runs, oldest first; a drive without history has none.
  // Entries that are not regular files (a link planted there) are no runs.
  // Throws SystemError when the folder cannot be read.
  std::vector<HistoryRun> Runs() const;
  // The runs that started at `since` or later, oldest first.
  std::vector<HistoryRun> RunsSince(std::int64_t since) const;

  // Makes the history's folders, private, and removes what a run killed
  // while writing left; returns the paths an update run writes its changes
  // to as it goes: the part of its history entry and that of last.jsonl.
  struct Parts {
    std::string run;
    std::string last;
  };
  Parts BeginRun();

  // Before the snapshot's commit: the parts, written and closed, are forced
  // to the disk, and the run's part becomes a pending entry naming the
  // snapshot it belongs to. Throws SystemError; nothing is kept then.
  std::string MakePending(const Parts& parts, std::int64_t started, const FileFingerprint& snapshot);
  // After the commit: the pending entry takes its run's name (the run's
  // start; "-2", "-3", ... when that is taken), the last part becomes
  // last.jsonl, and the oldest runs go past the history's bounds. Returns
  // the run's path. Throws SystemError.
  std::string KeepPending(const std::string& pending, const std::string& lastPart);
  // A View Info Only run: its last part becomes last.jsonl. Throws SystemError.
  void KeepLast(const std::string& lastPart);
  // A run that commits nothing: what it wrote goes. Never fails.
  void Discard(const Parts& parts, const std::string& pending) noexcept;

  // Settles the pending entries a crash left between writing them and
  // finishing the commit: `snapshot` gives the fingerprint of the drive's
  // snapshot as it is now (nullopt when it has none), and is asked only when
  // there is an entry to settle. Throws SystemError.
  void SettlePending(const std::function<std::optional<FileFingerprint>()>& snapshot);

  // Removes the oldest runs until at most `maxRuns` remain and they take at
  // most `maxBytes`; the newest run always stays.
  void Prune(std::size_t maxRuns = kHistoryMaxRuns, std::uint64_t maxBytes = kHistoryMaxBytes);

 private:
  FileSystem& fs_;
  std::string homePath_;
  std::string folder_;
};

// Creates the report of a scheduled run, "HOME/reports/c-2026-12-17-131621.rpt"
// in local time, new and private, with the reports folder made private; a
// name already taken gets "-2", "-3", ... The drive's oldest such reports go
// first, by the time their names give, so that with the new one at most
// `keep` remain. Returns its path. Throws SystemError.
std::string MakeAutomaticReport(FileSystem& fs, const std::string& homePath, char driveLetter, std::int64_t now,
                                std::size_t keep = kAutomaticReportsKept);

// The fingerprint of a file as a run takes it of what it writes, read back
// through the file system; nullopt when the file is not there. Throws
// SystemError.
std::optional<FileFingerprint> FingerprintOf(FileSystem& fs, const std::string& path);

}  // namespace quarro
