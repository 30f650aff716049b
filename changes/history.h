// The history of a drive: the changes file of every update run that
// committed, kept in the data folder as history/<drive letter>/<UTC time>.jsonl,
// the newest 200 runs or 1 GB per drive, whichever is smaller. The last run of
// any kind (View Info Only too) also leaves its changes as last.jsonl there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "changes/changes_file.h"

namespace quarro {

inline constexpr std::size_t kHistoryMaxRuns = 200;
inline constexpr std::uint64_t kHistoryMaxBytes = std::uint64_t{1} << 30;
inline constexpr std::string_view kLastRunFileName = "last.jsonl";

// "HOME/history/c/" (the letter in lower case).
std::string HistoryFolder(const std::string& homePath, char driveLetter);
// Makes the history folder and its parent, private; returns it. Throws SystemError.
std::string MakeHistoryFolder(const std::string& homePath, char driveLetter);
// A run's file name: "20261217T131621Z.jsonl".
std::string HistoryFileName(std::int64_t utcSeconds);
// The moment a history file name stands for; nullopt for any other name.
std::optional<std::int64_t> HistoryFileTime(std::string_view fileName);

struct HistoryRun {
  std::string path;
  std::int64_t time = 0;  // from its name: when the run started, UTC
  std::uint64_t bytes = 0;
};

// The drive's runs, oldest first. An absent folder is an empty history.
std::vector<HistoryRun> ListHistory(const std::string& homePath, char driveLetter);
// The runs that started at `since` or later, oldest first.
std::vector<HistoryRun> HistorySince(const std::string& homePath, char driveLetter, std::int64_t since);

inline constexpr std::size_t kAutomaticReportsKept = 200;

// The report of a scheduled run, "HOME/reports/c-2026-12-17-131621.rpt" in
// local time, with the reports folder made private; a name already taken gets
// "-2", "-3", ... The drive's oldest such reports go, so that with the new
// one at most `keep` remain. Throws SystemError when the folder cannot be made.
std::string AutomaticReportPath(const std::string& homePath, char driveLetter, std::int64_t now,
                                std::size_t keep = kAutomaticReportsKept);

// Removes the oldest runs until at most `maxRuns` remain and they take at most
// `maxBytes`; the newest run always stays.
void PruneHistory(const std::string& homePath, char driveLetter, std::size_t maxRuns = kHistoryMaxRuns,
                  std::uint64_t maxBytes = kHistoryMaxBytes);

}  // namespace quarro
