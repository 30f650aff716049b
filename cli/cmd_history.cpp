// history: the committed update runs of a drive, one line each.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "changes/changes_file.h"
#include "changes/history.h"
#include "cli/change_text.h"
#include "cli/cli.h"
#include "cli/terminal_text.h"
#include "platform/api/error.h"
#include "platform/qt_regional_settings.h"
#include "platform/system_file_system.h"

namespace quarro::cli {
namespace {

// The time, six figures and a last cell for a note, which the width and alignment loops stop short
// of.
constexpr std::size_t kColumns = 8;
using Row = std::array<std::string, kColumns>;

// A file that cannot be read costs only its own row: the reason goes into the second cell and the
// third stays empty, which is how PrintTable tells such a row from one with figures.
Row RunRow(FileSystem& fs, const HistoryRun& run, const NumberSigns& signs) {
  Row row{LocalTimeText(run.time)};
  try {
    const auto summary = ReadSummary(ChangesSource(fs, run.path));
    if (!summary) {
      row[1] = "(no summary: the file ends early)";
      return row;
    }
    row[1] = std::to_string(summary->addedFiles);
    row[2] = std::to_string(summary->deletedFiles);
    row[3] = std::to_string(summary->movedFiles);  // of the added and deleted
    row[4] = std::to_string(summary->ChangedFiles());
    row[5] = SignedK(summary->netBytes, signs);
    row[6] = SignedBytes(summary->netBytes, signs);
    if (summary->baselineDamagedAt) row[7] = "old snapshot damaged: left out of growth";
  } catch (const SystemError& e) {
    row[1] = "(cannot be read: " + e.Message() + ")";
  }
  return row;
}

// The time on the left, the figures right-aligned under their headings. A
// row whose file could not be read holds its reason in the second column
// alone, which then is not aligned.
void PrintTable(const std::vector<Row>& rows) {
  std::array<std::size_t, kColumns> width{};
  for (const Row& row : rows) {
    // A count is never an empty string, as even zero gives "0", so an empty third cell marks a row
    // with a reason.
    const bool figures = !row[2].empty();
    for (std::size_t c = 0; c + 1 < kColumns; ++c) {
      // A long reason would otherwise widen the second column for every row; with counts 7 and
      // 1200 under "added" its width stays 5.
      if (figures || c == 0) width[c] = std::max(width[c], row[c].size());
    }
  }
  for (const Row& row : rows) {
    std::string line = AlignLeft(row[0], width[0]);
    if (row[2].empty()) {
      line += "  " + row[1];
    } else {
      for (std::size_t c = 1; c + 1 < kColumns; ++c) line += "  " + AlignRight(row[c], width[c]);
      if (!row[kColumns - 1].empty()) line += "  " + row[kColumns - 1];  // a note, unaligned
    }
    PutLine(stdout, line);
  }
}

}  // namespace

ExitStatus RunHistory(Context& ctx, const HistoryOptions& options) {
  const Drive* drive = DriveArgument(ctx, options.drive);
  if (drive == nullptr) return ExitStatus::Usage;

  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  std::vector<HistoryRun> runs;
  try {
    fs->CheckDataFolder(ctx.homePath);
    runs = HistoryStore(*fs, ctx.homePath, drive->letter).Runs();
  } catch (const SystemError& e) {
    PutLine(stderr, e.Message());
    return ExitStatus::Failed;
  }
  // An empty list is an answer, not a failure; past this point there is at least one run to print.
  if (runs.empty()) {
    PutLine(stdout, NoHistoryText(drive->letter));
    return ExitStatus::Ok;
  }

  QtRegionalSettings regional;
  std::vector<Row> rows;
  // The headings are a row like the others, so they set the least widths; the eighth cell stays
  // empty and prints no note.
  rows.push_back({"run (local time)", "added", "deleted", "moved", "changed", "net K", "net bytes"});
  for (const HistoryRun& run : runs) rows.push_back(RunRow(*fs, run, regional.Numbers()));
  PutLine(stdout, "History of " + DriveName(drive->letter) + ", " + std::to_string(runs.size()) +
                      (runs.size() == 1 ? " run" : " runs") + ", the oldest first");
  PrintTable(rows);
  // Rows that hold a reason leave the status at Ok; only a failure to check the folder or list the
  // runs gives Failed.
  return ExitStatus::Ok;
}

}  // namespace quarro::cli
