// metrics: the figures of each drive's newest update run in Prometheus's
// text format (fleet/metrics.h), on stdout or, for node_exporter's textfile
// collector, written whole into a folder.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "changes/history.h"
#include "cli/change_text.h"
#include "cli/cli.h"
#include "cli/growth_text.h"
#include "cli/terminal_text.h"
#include "cli/whole_file.h"
#include "engine/drive_names.h"
#include "fleet/metrics.h"
#include "platform/api/error.h"
#include "platform/drives.h"
#include "platform/system_file_system.h"

namespace quarro::cli {
namespace {

// The file the textfile collector reads: every drive's figures in one, so
// that scheduled runs of different drives never leave two files with the
// same series.
constexpr const char* kTextfileName = "quarro.prom";

// The drive's newest run, or nullopt when it has none.
std::optional<DriveMetrics> NewestRun(FileSystem& fs, const std::string& home, char letter) {
  const std::vector<HistoryRun> runs = HistoryStore(fs, home, letter).Runs();
  if (runs.empty()) return std::nullopt;
  const ChangesSource source(fs, runs.back().path);
  std::optional<RunSummary> summary = ReadSummary(source);
  if (!summary) {
    throw SystemError(std::errc::invalid_argument, "cannot read the changes file " + runs.back().path +
                                                       ": it has no summary (cut short, or not a changes file)");
  }
  DriveMetrics d;
  d.drive = std::string(1, letter) + ':';
  d.run = *summary;
  if (!d.run.baselineDamagedAt) d.folders.AddFile(source);
  d.snapshot = ReadSnapshotTotals(fs, DriveNamesOf(d.drive, home).snapshotPath);
  return d;
}

}  // namespace

ExitStatus RunMetrics(Context& ctx, const MetricsOptions& options) {
  std::vector<char> letters;
  for (const std::string& word : options.drives) {
    const std::optional<char> letter = ParseDriveLetter(word);
    if (!letter) return UsageError(ctx, "not a drive letter: " + word);
    letters.push_back(*letter);
  }
  const bool named = !letters.empty();
  if (!named) {
    for (char l = 'a'; l <= 'z'; ++l) letters.push_back(l);
  }
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  std::vector<DriveMetrics> drives;
  ExitStatus status = ExitStatus::Ok;
  try {
    fs->CheckDataFolder(ctx.homePath);
    for (const char letter : letters) {
      try {
        std::optional<DriveMetrics> d = NewestRun(*fs, ctx.homePath, letter);
        if (d) {
          drives.push_back(std::move(*d));
        } else if (named) {
          PutLine(stderr, "quarro-cli: " + NoHistoryText(letter));
        }
      } catch (const SystemError& e) {
        // One drive that cannot be read leaves the others' figures.
        PutLine(stderr, "quarro-cli: " + e.Description() + "; " + std::string(1, letter) + ": left out");
        status = ExitStatus::Failed;
      }
    }
    const std::string text = MetricsText(drives, MetricsBounds{options.depth, options.top});
    if (options.textfileFolder) {
      WriteWhole(std::filesystem::path(*options.textfileFolder) / kTextfileName, text);
    } else {
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
  } catch (const SystemError& e) {
    PutLine(stderr, e.Message());
    return ExitStatus::Failed;
  }
  return status;
}

}  // namespace quarro::cli
