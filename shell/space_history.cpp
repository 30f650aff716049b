/*
 * Chooses which changes files belong to a period of a drive's history, then reads such files in
 * one of two ways: summed into a growth tree with a net figure for each run, or turned into text
 * lines for one folder. The list from PeriodFiles goes to AddUpRuns or FolderChangeLines, which
 * both keep its order. Nothing is cached here between calls, so each call goes back to the given
 * FileSystem.
 */
#include "shell/space_history.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "changes/history.h"
#include "engine/change_line.h"
#include "engine/k_figures.h"
#include "engine/snapshot_record.h"
#include "engine/text_order.h"
#include "platform/api/error.h"

namespace quarro {
namespace {

constexpr std::int64_t kDay = std::int64_t{24} * 60 * 60;

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The summary of the last run's changes; nullopt when there are none.
std::optional<RunSummary> LastRunSummary(FileSystem& fs, const HistoryStore& history, bool& present) {
  // Both a missing file and an unreadable one give nullopt; `present` tells them apart, as it is
  // set before the read and stays true when that fails.
  present = false;
  for (const OwnEntry& entry : fs.ListOwnFolder(history.Folder())) {
    if (entry.regular && entry.name == kLastRunFileName) present = true;
  }
  if (!present) return std::nullopt;
  try {
    return ReadSummary(ChangesSource(fs, history.LastRunFile()));
  } catch (const SystemError&) {
    return std::nullopt;  // its figures say why, when they are read
  }
}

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

bool HasSpaceHistory(FileSystem& fs, const std::string& homePath, char driveLetter) {
  const HistoryStore history(fs, homePath, driveLetter);
  bool last = false;
  // The summary is dropped and only the flag used: a last run file that is there but unreadable
  // still counts.
  LastRunSummary(fs, history, last);
  return last || !history.Runs().empty();
}

std::vector<std::string> PeriodFiles(FileSystem& fs, const std::string& homePath, char driveLetter, SpacePeriod period,
                                     std::int64_t now) {
  const HistoryStore history(fs, homePath, driveLetter);
  std::vector<HistoryRun> runs;
  switch (period) {
    case SpacePeriod::LastRun: {
      runs = history.Runs();
      bool present = false;
      const std::optional<RunSummary> summary = LastRunSummary(fs, history, present);
      // A tie goes to the last run's own file: with both at 1000 it is chosen, while a history run
      // at 1001 wins over it. An unreadable last run has no start time to compare, so it is chosen
      // only when the history is empty.
      if (present && (runs.empty() || (summary && summary->started >= runs.back().time))) {
        return {history.LastRunFile()};
      }
      if (runs.empty()) return {};
      return {runs.back().path};
    }
    // The cut-off is in seconds: with `now` at 1,000,000, seven days are 604,800 and the period
    // begins at 395,200.
    case SpacePeriod::Last7Days: runs = history.RunsSince(now - 7 * kDay); break;
    case SpacePeriod::Last30Days: runs = history.RunsSince(now - 30 * kDay); break;
    case SpacePeriod::AllHistory: runs = history.Runs(); break;
  }
  std::vector<std::string> files;
  files.reserve(runs.size());
  for (const HistoryRun& run : runs) files.push_back(run.path);
  return files;
}

SpaceFigures AddUpRuns(FileSystem& fs, const std::vector<std::string>& files, GrowthMeasure measure) {
  SpaceFigures figures;
  figures.tree = GrowthTree(measure);
  for (const std::string& file : files) {
    // A run that gives no summary here gets no chart entry, so `runs` can be shorter than `files`.
    if (const std::optional<RunSummary> summary = AddRun(figures.tree, ChangesSource(fs, file), figures.leftOut)) {
      const bool disk = measure == GrowthMeasure::Disk;
      figures.runs.push_back(RunNet{summary->started, disk ? summary->diskNetBytes : summary->netBytes});
    }
  }
  return figures;
}

std::string SignedK(std::int64_t bytes, const NumberSigns& signs) { return SignedTotalK(bytes, signs) + "K"; }

namespace {

// The change's lines as the preview shows them, its times padded as the
// snapshot records them.
void AppendChangeLines(const ChangeRecord& change, const NumberSigns& signs, std::vector<ChangeLine>& out) {
  const std::string oldStamp = PadStamp(change.oldTime);
  const std::string newStamp = PadStamp(change.newTime);
  const ChangeNote note{change.kind,    change.folder, change.name, change.oldSize,
                        change.newSize, oldStamp,      newStamp,    change.newEpoch};
  ForEachChangeLine(note, signs, [&out](ChangeKind line, const std::string& text) {
    out.push_back({std::string(kPreviewChangeIndent) + text, line});
  });
}

}  // namespace

// The summary is read first, to skip a run before its changes are gone through. Lines are gathered
// in `run`, so a run with nothing under `folder` adds no heading to the result.
std::vector<ChangeLine> FolderChangeLines(FileSystem& fs, const std::vector<std::string>& files,
                                          std::string_view folder, const RegionalSettings& regional) {
  std::vector<ChangeLine> lines;
  std::vector<ChangeLine> run;
  for (const std::string& file : files) {
    run.clear();
    const ChangesSource source(fs, file);
    const std::optional<RunSummary> last = ReadSummary(source);
    if (!last || last->baselineDamagedAt) continue;  // left out of the sums too
    std::string lastHeader;
    const auto header = [&](const std::string& changed) {
      // Neighbouring changes in one folder share a heading; a folder met again after another one
      // gets a new heading.
      if (!run.empty() && TextEqual(changed, lastHeader)) return;
      lastHeader = changed;
      run.push_back({" ", std::nullopt});
      run.push_back({"In " + changed, std::nullopt});
    };
    const std::optional<RunSummary> summary = ReadChangesFile(source, [&](const ChangeRecord& change) {
      if (change.kind == ChangeKind::Moved) {
        // A line under each of its folders that is shown: the one it left
        // and the one it is in now.
        ChangeNote note;
        note.kind = change.kind;
        note.folder = change.folder;
        note.name = change.name;
        note.newSize = change.newSize;
        note.oldFolder = change.oldFolder;
        for (const MoveSide side : {MoveSide::Left, MoveSide::Arrived}) {
          const std::string& at = side == MoveSide::Left ? change.oldFolder : change.folder;
          if (!at.starts_with(folder)) continue;
          header(at);
          run.push_back(
              {std::string(kPreviewChangeIndent) + MovedLineText(side, note, regional.Numbers()), ChangeKind::Moved});
        }
        return;
      }
      // A plain prefix test takes in the folders below as well, so `folder` needs its closing
      // separator: "c:\a" would also match "c:\ab\".
      if (!change.folder.starts_with(folder)) return;
      header(change.folder);
      AppendChangeLines(change, regional.Numbers(), run);
    });
    if (run.empty()) continue;
    // Without a summary from this read the time is taken from the file's name, and if that gives
    // none the name itself is shown.
    std::optional<std::int64_t> started = summary ? std::optional(summary->started) : HistoryFileTime(FileName(file));
    const std::string when = started ? regional.DateTimeText(*started) : FileName(file);
    const bool infoOnly = summary && summary->kind == RunKind::InfoOnly;
    if (!lines.empty()) lines.push_back({" ", std::nullopt});
    lines.push_back({(infoOnly ? "View Info Only run of " : "Run of ") + when, std::nullopt});
    std::move(run.begin(), run.end(), std::back_inserter(lines));
  }
  return lines;
}

}  // namespace quarro
