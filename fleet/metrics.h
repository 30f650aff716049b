// The figures of each drive's newest update run in the text format that
// Prometheus scrapes (node_exporter's textfile collector reads it from a
// file): when the run started and how long it took, the files and bytes it
// found added, deleted and changed, the net change, the snapshot's files and
// bytes, whether the old snapshot was damaged, and the net change of the
// folders that changed most. The number of series stays bounded: a handful
// per drive, and at most `top` folders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/changes_file.h"
#include "changes/growth.h"
#include "platform/api/file_system.h"

namespace quarro {

// What one snapshot holds: one record a line.
struct SnapshotTotals {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
};

// Reads a drive's snapshot through the file system (never through a link);
// nullopt when there is none, or when a record's size cannot be read (a
// damaged snapshot has no true total). Throws SystemError when the file is
// there and cannot be read.
std::optional<SnapshotTotals> ReadSnapshotTotals(FileSystem& fs, const std::string& snapshotPath);

struct DriveMetrics {
  std::string drive;  // "c:"
  RunSummary run;     // the newest update run's summary
  // The run's changes by folder; empty for a run whose old snapshot was
  // damaged, whose figures are not shown.
  GrowthTree folders;
  std::optional<SnapshotTotals> snapshot;
};

struct MetricsBounds {
  int depth = 3;  // the folders from the drive's top level down to this level
  int top = 10;   // at most this many folders a drive, the largest net change first
};

// The folders to show as series: levels 1 to `depth` below the root, the
// `top` largest by the magnitude of their net change (ties by folder text),
// leaving out those whose net change is nothing.
std::vector<int> LargestFolders(const GrowthTree& tree, int depth, int top);

// A label's value as the text format writes it: backslash, double quote and
// line feed escaped.
std::string MetricsLabelValue(std::string_view text);

// The whole exposition, every family with its HELP and TYPE once.
std::string MetricsText(const std::vector<DriveMetrics>& drives, const MetricsBounds& bounds);

}  // namespace quarro
