#include "changes/history.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/date_time_pattern.h"
#include "platform/program_folders.h"

namespace quarro {
namespace {

namespace fs = std::filesystem;

char LowerLetter(char letter) {
  return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

}  // namespace

std::string HistoryFolder(const std::string& homePath, char driveLetter) {
  return WithClosingSeparator(WithClosingSeparator(homePath) + "history") + LowerLetter(driveLetter) + '/';
}

std::string MakeHistoryFolder(const std::string& homePath, char driveLetter) {
  const std::string history = WithClosingSeparator(homePath) + "history";
  MakePrivateFolder(history);
  std::string folder = HistoryFolder(homePath, driveLetter);
  MakePrivateFolder(folder);
  return folder;
}

std::string HistoryFileName(std::int64_t utcSeconds) {
  const CivilTime t = ToUtcTime(utcSeconds);
  char name[40];
  std::snprintf(name, sizeof name, "%04d%02d%02dT%02d%02d%02dZ.jsonl", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return name;
}

std::optional<std::int64_t> HistoryFileTime(std::string_view name) {
  // "20261217T131621Z.jsonl", or with "-2" before ".jsonl" for a second run
  // in the same second.
  constexpr std::string_view kSuffix = ".jsonl";
  if (name.size() < 16 + kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix) return std::nullopt;
  if (name[8] != 'T' || name[15] != 'Z') return std::nullopt;
  const std::string_view extra = name.substr(16, name.size() - 16 - kSuffix.size());
  if (!extra.empty() && (extra[0] != '-' || extra.size() < 2 ||
                         !std::all_of(extra.begin() + 1, extra.end(), [](char c) { return c >= '0' && c <= '9'; }))) {
    return std::nullopt;
  }
  const std::string iso = std::string(name.substr(0, 4)) + '-' + std::string(name.substr(4, 2)) + '-' +
                          std::string(name.substr(6, 2)) + 'T' + std::string(name.substr(9, 2)) + ':' +
                          std::string(name.substr(11, 2)) + ':' + std::string(name.substr(13, 2)) + 'Z';
  return ReadIsoTime(iso);
}

std::vector<HistoryRun> ListHistory(const std::string& homePath, char driveLetter) {
  std::vector<HistoryRun> runs;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(HistoryFolder(homePath, driveLetter)), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::optional<std::int64_t> time = HistoryFileTime(name);
    std::error_code statError;
    if (!time || !it->is_regular_file(statError)) continue;
    const std::uintmax_t bytes = it->file_size(statError);
    runs.push_back(HistoryRun{it->path().string(), *time, statError ? 0 : bytes});
  }
  // Names sort by time; a second run in the same second ("-2") after the first.
  std::sort(runs.begin(), runs.end(), [](const HistoryRun& a, const HistoryRun& b) {
    if (a.time != b.time) return a.time < b.time;
    if (a.path.size() != b.path.size()) return a.path.size() < b.path.size();
    return a.path < b.path;
  });
  return runs;
}

std::vector<HistoryRun> HistorySince(const std::string& homePath, char driveLetter, std::int64_t since) {
  std::vector<HistoryRun> runs = ListHistory(homePath, driveLetter);
  std::erase_if(runs, [since](const HistoryRun& run) { return run.time < since; });
  return runs;
}

std::string AutomaticReportPath(const std::string& homePath, char driveLetter, std::int64_t now) {
  const std::string folder = WithClosingSeparator(WithClosingSeparator(homePath) + "reports");
  MakePrivateFolder(folder);
  const CivilTime t = ToLocalTime(now);
  char stem[48];
  std::snprintf(stem, sizeof stem, "%c-%04d-%02d-%02d-%02d%02d%02d", LowerLetter(driveLetter), t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  std::string path = folder + stem + ".rpt";
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(fs::path(path), ec)); ++n) {
    path = folder + stem + "-" + std::to_string(n) + ".rpt";
  }
  return path;
}

void PruneHistory(const std::string& homePath, char driveLetter, std::size_t maxRuns, std::uint64_t maxBytes) {
  std::vector<HistoryRun> runs = ListHistory(homePath, driveLetter);
  std::uint64_t total = 0;
  for (const HistoryRun& run : runs) total += run.bytes;
  std::size_t kept = runs.size();
  for (const HistoryRun& run : runs) {
    if (kept <= 1 || (kept <= maxRuns && total <= maxBytes)) break;
    std::error_code ec;
    fs::remove(fs::path(run.path), ec);
    total -= run.bytes;
    --kept;
  }
}

}  // namespace quarro
