#include "shell/space_history.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "changes/history.h"
#include "engine/k_figures.h"
#include "engine/snapshot_record.h"
#include "engine/text_order.h"

namespace quarro {
namespace {

constexpr std::string_view kPreviewIndent = "     ";
constexpr std::int64_t kDay = std::int64_t{24} * 60 * 60;

std::string LastRunFile(const std::string& homePath, char driveLetter) {
  return HistoryFolder(homePath, driveLetter) + std::string(kLastRunFileName);
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// When the last run's changes were written, for a file that holds no summary.
std::int64_t WrittenAt(const std::string& path) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(path, ec);
  if (ec) return 0;
  const auto system = std::chrono::file_clock::to_sys(written);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

std::string_view PeriodName(SpacePeriod period) {
  switch (period) {
    case SpacePeriod::LastRun: return "Last Run";
    case SpacePeriod::Last7Days: return "Last 7 Days";
    case SpacePeriod::Last30Days: return "Last 30 Days";
    case SpacePeriod::AllHistory: return "All History";
  }
  return {};
}

bool HasSpaceHistory(const std::string& homePath, char driveLetter) {
  return IsFile(LastRunFile(homePath, driveLetter)) || !ListHistory(homePath, driveLetter).empty();
}

std::vector<std::string> PeriodFiles(const std::string& homePath, char driveLetter, SpacePeriod period,
                                     std::int64_t now) {
  std::vector<HistoryRun> runs;
  switch (period) {
    case SpacePeriod::LastRun: {
      runs = ListHistory(homePath, driveLetter);
      const std::string last = LastRunFile(homePath, driveLetter);
      if (IsFile(last)) {
        const std::optional<RunSummary> summary = ReadSummary(last);
        const std::int64_t started = summary ? summary->started : WrittenAt(last);
        if (runs.empty() || started >= runs.back().time) return {last};
      }
      if (runs.empty()) return {};
      return {runs.back().path};
    }
    case SpacePeriod::Last7Days: runs = HistorySince(homePath, driveLetter, now - 7 * kDay); break;
    case SpacePeriod::Last30Days: runs = HistorySince(homePath, driveLetter, now - 30 * kDay); break;
    case SpacePeriod::AllHistory: runs = ListHistory(homePath, driveLetter); break;
  }
  std::vector<std::string> files;
  files.reserve(runs.size());
  for (const HistoryRun& run : runs) files.push_back(run.path);
  return files;
}

SpaceFigures AddUpRuns(const std::vector<std::string>& files) {
  SpaceFigures figures;
  for (const std::string& file : files) {
    const std::int64_t netBefore = figures.tree.Root().figures.NetBytes();
    const std::optional<RunSummary> summary = figures.tree.AddFile(file);
    if (summary) {
      figures.runs.push_back(RunNet{summary->started, summary->netBytes});
      continue;
    }
    const std::int64_t net = figures.tree.Root().figures.NetBytes() - netBefore;
    const std::optional<std::int64_t> started = HistoryFileTime(FileName(file));
    figures.runs.push_back(RunNet{started ? *started : WrittenAt(file), net});
  }
  return figures;
}

std::string SignedK(std::int64_t bytes, const NumberSigns& signs) { return SignedTotalK(bytes, signs) + "K"; }

void AppendChangeLines(const ChangeRecord& change, const NumberSigns& signs, std::vector<ChangeLine>& out) {
  const std::string indent(kPreviewIndent);
  switch (change.kind) {
    case ChangeKind::Added:
      out.push_back({indent + "Added " + change.name + " (" + FormatK(change.newSize, kPatternChangeK, signs) + "K)",
                     kColourAdded});
      return;
    case ChangeKind::Deleted:
      out.push_back({indent + "Deleted " + change.name + " (" + FormatK(change.oldSize, kPatternChangeK, signs) + "K)",
                     kColourDeleted});
      return;
    case ChangeKind::Grew:
    case ChangeKind::Shrunk:
      out.push_back({indent + change.name + (change.kind == ChangeKind::Grew ? " Grew from " : " Shrunk from ") +
                         FormatK(change.oldSize, kPatternSizeK, signs) + "K to " +
                         FormatK(change.newSize, kPatternSizeK, signs) + "K",
                     kColourResized});
      break;
    case ChangeKind::Retimed: break;
  }
  // A file that grew or shrank shows its new date too, when it has one.
  if (change.kind == ChangeKind::Retimed || !TextEqual(change.oldTime, change.newTime)) {
    out.push_back(
        {indent + change.name + " Time changed from " + PadStamp(change.oldTime) + " to " + PadStamp(change.newTime),
         kColourRedated});
  }
}

std::vector<ChangeLine> FolderChangeLines(const std::vector<std::string>& files, std::string_view folder,
                                          const RegionalSettings& regional) {
  std::vector<ChangeLine> lines;
  std::vector<ChangeLine> run;
  for (const std::string& file : files) {
    run.clear();
    std::string lastHeader;
    const std::optional<RunSummary> summary = ReadChangesFile(file, [&](const ChangeRecord& change) {
      if (!change.folder.starts_with(folder)) return;
      if (run.empty() || !TextEqual(change.folder, lastHeader)) {
        lastHeader = change.folder;
        run.push_back({" ", std::nullopt});
        run.push_back({"In " + change.folder, std::nullopt});
      }
      AppendChangeLines(change, regional.Numbers(), run);
    });
    if (run.empty()) continue;
    std::optional<std::int64_t> started = summary ? std::optional(summary->started) : HistoryFileTime(FileName(file));
    const std::string when = started ? regional.DateTimeText(*started) : FileName(file);
    const bool infoOnly = summary && summary->runKind == "info-only";
    if (!lines.empty()) lines.push_back({" ", std::nullopt});
    lines.push_back({(infoOnly ? "View Info Only run of " : "Run of ") + when, std::nullopt});
    std::move(run.begin(), run.end(), std::back_inserter(lines));
  }
  return lines;
}

}  // namespace quarro
