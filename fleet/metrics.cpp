#include "fleet/metrics.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "engine/snapshot_record.h"
#include "platform/api/error.h"

namespace quarro {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// One family: its name, HELP text, and lines added as the drives are
// written, so that each family stands together as the format wants.
struct Family {
  const char* name;
  const char* help;
  std::string lines;
};

void AddSample(Family& family, const std::string& labels, const std::string& value) {
  family.lines += family.name;
  family.lines += '{' + labels + "} " + value + '\n';
}

std::string DriveLabel(const std::string& drive) { return "drive=\"" + MetricsLabelValue(drive) + '"'; }

std::string Number(std::int64_t value) { return std::to_string(value); }

std::string Seconds(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.3f", value);
  return text.data();
}

}  // namespace

std::optional<SnapshotTotals> ReadSnapshotTotals(FileSystem& fs, const std::string& snapshotPath) {
  if (!fs.ModifiedTime(snapshotPath)) return std::nullopt;
  const std::unique_ptr<std::FILE, FileCloser> file(fs.OpenFile(snapshotPath, FileUse::ReadOwn));
  // A record is one line that begins with its size: the lines are counted
  // and the sizes summed without reading the rest of each record.
  SnapshotTotals totals;
  std::int64_t size = 0;
  bool atStart = true, inSize = false, sizeRead = false;
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == '\n') {
        if (!sizeRead) return std::nullopt;
        ++totals.files;
        totals.bytes = AddBytes(totals.bytes, size);
        atStart = true;
        sizeRead = false;
        continue;
      }
      if (atStart) {
        atStart = false;
        inSize = true;
        size = 0;
      }
      if (!inSize) continue;
      if (c >= '0' && c <= '9') {
        if (size > (kMaxRecordSize - (c - '0')) / 10) return std::nullopt;
        size = size * 10 + (c - '0');
        sizeRead = true;
      } else if (c == ',' && sizeRead) {
        inSize = false;
      } else {
        return std::nullopt;
      }
    }
  }
  if (std::ferror(file.get()) != 0) throw SystemError(std::errc::io_error, "cannot read " + snapshotPath);
  if (!atStart) return std::nullopt;  // cut inside a record
  return totals;
}

std::vector<int> LargestFolders(const GrowthTree& tree, int depth, int top) {
  std::vector<int> shown;
  const auto& nodes = tree.Nodes();
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    if (nodes[i].depth <= depth && nodes[i].figures.NetBytes() != 0) shown.push_back(static_cast<int>(i));
  }
  const auto larger = [&nodes](int a, int b) {
    const GrowthTree::Node& na = nodes[static_cast<std::size_t>(a)];
    const GrowthTree::Node& nb = nodes[static_cast<std::size_t>(b)];
    const std::int64_t ma = na.figures.Magnitude();
    const std::int64_t mb = nb.figures.Magnitude();
    return ma != mb ? ma > mb : na.folder < nb.folder;
  };
  const std::size_t kept = std::min(shown.size(), static_cast<std::size_t>(std::max(top, 0)));
  std::partial_sort(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(kept), shown.end(), larger);
  shown.resize(kept);
  return shown;
}

std::string MetricsLabelValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string MetricsText(const std::vector<DriveMetrics>& drives, const MetricsBounds& bounds) {
  Family start{"quarro_run_start_time_seconds", "When the drive's newest update run started, seconds since 1970.", {}};
  Family duration{"quarro_run_duration_seconds", "How long the drive's newest update run took.", {}};
  Family damaged{"quarro_run_baseline_damaged",
                 "1 when the newest run found its old snapshot damaged: its change figures are left out.",
                 {}};
  Family files{"quarro_run_files", "Files the newest run found added, deleted and changed.", {}};
  Family bytes{"quarro_run_bytes",
               "Bytes of the files the newest run found added and deleted, and the size change of changed files.",
               {}};
  Family net{"quarro_run_net_bytes", "The newest run's net change of the drive's size in bytes.", {}};
  Family snapshotFiles{"quarro_snapshot_files", "Files the drive's snapshot lists.", {}};
  Family snapshotBytes{"quarro_snapshot_bytes", "Bytes of the files the drive's snapshot lists.", {}};
  Family folders{"quarro_folder_net_bytes",
                 "The newest run's net change of the folders that changed most, each with everything below it.",
                 {}};

  for (const DriveMetrics& d : drives) {
    const std::string drive = DriveLabel(d.drive);
    AddSample(start, drive, Number(d.run.started));
    AddSample(duration, drive, Seconds(d.run.durationSeconds));
    const bool isDamaged = d.run.baselineDamagedAt.has_value();
    AddSample(damaged, drive, isDamaged ? "1" : "0");
    if (d.snapshot) {
      AddSample(snapshotFiles, drive, Number(d.snapshot->files));
      AddSample(snapshotBytes, drive, Number(d.snapshot->bytes));
    }
    // The changes a damaged old snapshot gives are untrustworthy: no
    // figure of them is shown, so no alert reads them.
    if (isDamaged) continue;
    const RunSummary& r = d.run;
    AddSample(files, drive + ",change=\"added\"", Number(r.addedFiles));
    AddSample(files, drive + ",change=\"deleted\"", Number(r.deletedFiles));
    AddSample(files, drive + ",change=\"changed\"", Number(r.ChangedFiles()));
    AddSample(bytes, drive + ",change=\"added\"", Number(r.addedBytes));
    AddSample(bytes, drive + ",change=\"deleted\"", Number(r.deletedBytes));
    AddSample(bytes, drive + ",change=\"changed\"", Number(r.changedBytes));
    AddSample(net, drive, Number(r.netBytes));
    for (const int node : LargestFolders(d.folders, bounds.depth, bounds.top)) {
      const GrowthTree::Node& n = d.folders.Nodes()[static_cast<std::size_t>(node)];
      AddSample(folders, drive + ",folder=\"" + MetricsLabelValue(n.folder) + '"', Number(n.figures.NetBytes()));
    }
  }

  std::string out;
  for (const Family* f :
       {&start, &duration, &damaged, &files, &bytes, &net, &snapshotFiles, &snapshotBytes, &folders}) {
    if (f->lines.empty()) continue;
    out += std::string("# HELP ") + f->name + ' ' + f->help + '\n';
    out += std::string("# TYPE ") + f->name + " gauge\n";
    out += f->lines;
  }
  return out;
}

}  // namespace quarro
