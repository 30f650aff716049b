// The figures for Prometheus: the snapshot's totals read from its records,
// the folders bounded by depth and count, labels escaped, and no change
// figure for a run whose old snapshot was damaged.
#include "fleet/metrics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/snapshot_record.h"
#include "engine/text_file.h"
#include "platform/system_file_system.h"
#include "tests/support/temp_tree.h"

namespace quarro {
namespace {

// The same snapshot path is read while missing, whole and damaged. Only the whole file gives
// totals; the others give an empty optional, which cannot be mistaken for a drive with zero files.
TEST(Metrics, SnapshotTotalsCountRecordsAndSumSizesOrGiveNoneForDamage) {
  test::TempTree home;
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  fs->CheckDataFolder(home.Root() + "/");
  const std::string snapshot = home.Path("DdfcXDir.ddf");
  EXPECT_FALSE(ReadSnapshotTotals(*fs, snapshot));
  {
    TextWriter out(snapshot);
    // The comma inside the quoted name must not end a field: the record still counts once, with
    // its 3072 bytes.
    WriteRecord(out, 3072, PadStamp("1/5/98 3:04:05 PM"), "c:\\beta\\", "e, with a comma.txt");
    WriteRecord(out, 0, PadStamp("1/5/98 3:04:05 PM"), "c:\\", "empty");
    // With 3072 bytes already counted, this record takes the sum above kMaxRecordSize, so the
    // total must not be held to the limit of a single record.
    WriteRecord(out, kMaxRecordSize, PadStamp("1/5/98 3:04:05 PM"), "c:\\", "sparse");
    out.Close();
  }
  const std::optional<SnapshotTotals> totals = ReadSnapshotTotals(*fs, snapshot);
  ASSERT_TRUE(totals);
  EXPECT_EQ(totals->files, 3);
  EXPECT_EQ(totals->bytes, 3072 + kMaxRecordSize);

  // A letter in the size, no size at all, and a record cut before its closing quote and line
  // break. Each text replaces the whole file, so each is judged alone.
  for (const char* damaged : {"12x,\"1/5/98 3:04:05 PM   \",\"c:\\\",\"a\"\n", ",\"stamp\",\"c:\\\",\"a\"\n",
                              "12,\"1/5/98 3:04:05 PM   \",\"c:\\\",\"cut"}) {
    test::WriteFileBytes(snapshot, damaged);
    EXPECT_FALSE(ReadSnapshotTotals(*fs, snapshot)) << damaged;
  }
}

// Fields not set here keep their defaults. A folder gains newSize - oldSize: 0 to 4000 gives 4000,
// 700 to 0 gives -700.
ChangeRecord Change(ChangeKind kind, const std::string& folder, std::int64_t oldSize, std::int64_t newSize) {
  ChangeRecord c;
  c.kind = kind;
  c.folder = folder;
  c.oldSize = oldSize;
  c.newSize = newSize;
  return c;
}

TEST(Metrics, TextHoldsEachFamilyOnceWithBoundedEscapedFolders) {
  DriveMetrics c;
  c.drive = "c:";
  c.run.started = 1797500000;
  // Printed with three decimals, as 18.734.
  c.run.durationSeconds = 18.7344;
  c.run.addedFiles = 2;
  c.run.addedBytes = 5000;
  c.run.deletedFiles = 1;
  c.run.deletedBytes = 700;
  c.run.grewFiles = 1;
  c.run.changedBytes = -10;
  // Agrees with the figures above: 5000 added - 700 deleted - 10 changed = 4290.
  c.run.netBytes = 4290;
  c.folders.Add(Change(ChangeKind::Added, "c:\\home\\ann\\", 0, 4000));
  c.folders.Add(Change(ChangeKind::Added, "c:\\home\\bob \"b\"\\", 0, 1000));
  c.folders.Add(Change(ChangeKind::Deleted, "c:\\tmp\\", 700, 0));
  c.folders.Add(Change(ChangeKind::Retimed, "c:\\var\\", 5, 5));
  c.snapshot = SnapshotTotals{12, 34567};
  DriveMetrics d;
  d.drive = "d:";
  d.run.started = 1797500100;
  // With this set, the damaged gauge reads 1 and the 99 added files do not show, while the start
  // time and duration still do.
  d.run.baselineDamagedAt = 3;
  d.run.addedFiles = 99;
  d.folders.Add(Change(ChangeKind::Added, "d:\\x\\", 0, 1));  // left out all the same: the run is damaged

  const std::string text = MetricsText({c, d}, MetricsBounds{2, 3});
  // Comparing the whole text fixes the order too: families one after another, and within each the
  // drives as passed. Drive d has no snapshot totals, so it gets no snapshot lines. The C++
  // literal escapes the label's own escapes once more.
  EXPECT_EQ(text,
            "# HELP quarro_run_start_time_seconds When the drive's newest update run started, seconds since 1970.\n"
            "# TYPE quarro_run_start_time_seconds gauge\n"
            "quarro_run_start_time_seconds{drive=\"c:\"} 1797500000\n"
            "quarro_run_start_time_seconds{drive=\"d:\"} 1797500100\n"
            "# HELP quarro_run_duration_seconds How long the drive's newest update run took.\n"
            "# TYPE quarro_run_duration_seconds gauge\n"
            "quarro_run_duration_seconds{drive=\"c:\"} 18.734\n"
            "quarro_run_duration_seconds{drive=\"d:\"} 0.000\n"
            "# HELP quarro_run_baseline_damaged 1 when the newest run found its old snapshot damaged: its change "
            "figures are left out.\n"
            "# TYPE quarro_run_baseline_damaged gauge\n"
            "quarro_run_baseline_damaged{drive=\"c:\"} 0\n"
            "quarro_run_baseline_damaged{drive=\"d:\"} 1\n"
            "# HELP quarro_run_files Files the newest run found added, deleted and changed.\n"
            "# TYPE quarro_run_files gauge\n"
            "quarro_run_files{drive=\"c:\",change=\"added\"} 2\n"
            "quarro_run_files{drive=\"c:\",change=\"deleted\"} 1\n"
            "quarro_run_files{drive=\"c:\",change=\"changed\"} 1\n"
            "# HELP quarro_run_bytes Bytes of the files the newest run found added and deleted, and the size "
            "change of changed files.\n"
            "# TYPE quarro_run_bytes gauge\n"
            "quarro_run_bytes{drive=\"c:\",change=\"added\"} 5000\n"
            "quarro_run_bytes{drive=\"c:\",change=\"deleted\"} 700\n"
            "quarro_run_bytes{drive=\"c:\",change=\"changed\"} -10\n"
            "# HELP quarro_run_net_bytes The newest run's net change of the drive's size in bytes.\n"
            "# TYPE quarro_run_net_bytes gauge\n"
            "quarro_run_net_bytes{drive=\"c:\"} 4290\n"
            "# HELP quarro_snapshot_files Files the drive's snapshot lists.\n"
            "# TYPE quarro_snapshot_files gauge\n"
            "quarro_snapshot_files{drive=\"c:\"} 12\n"
            "# HELP quarro_snapshot_bytes Bytes of the files the drive's snapshot lists.\n"
            "# TYPE quarro_snapshot_bytes gauge\n"
            "quarro_snapshot_bytes{drive=\"c:\"} 34567\n"
            "# HELP quarro_folder_net_bytes The newest run's net change of the folders that changed most, each "
            "with everything below it.\n"
            "# TYPE quarro_folder_net_bytes gauge\n"
            "quarro_folder_net_bytes{drive=\"c:\",folder=\"c:\\\\home\\\\\"} 5000\n"
            "quarro_folder_net_bytes{drive=\"c:\",folder=\"c:\\\\home\\\\ann\\\\\"} 4000\n"
            "quarro_folder_net_bytes{drive=\"c:\",folder=\"c:\\\\home\\\\bob \\\"b\\\"\\\\\"} 1000\n");
}

TEST(Metrics, LargestFoldersKeepTheDepthAndTheCount) {
  GrowthTree tree;
  // One change deep down counts for each folder above it: a, a\b and a\b\c all gain 100.
  tree.Add(Change(ChangeKind::Added, "c:\\a\\b\\c\\", 0, 100));
  tree.Add(Change(ChangeKind::Deleted, "c:\\z\\", 300, 0));
  tree.Add(Change(ChangeKind::Retimed, "c:\\same\\", 1, 1));
  const auto folders = [&tree](int depth, int top) {
    std::vector<std::string> out;
    // LargestFolders gives indices into the tree's nodes, in rank order; the lambda turns them
    // into paths.
    for (const int node : LargestFolders(tree, depth, top))
      out.push_back(tree.Nodes()[static_cast<std::size_t>(node)].folder);
    return out;
  };
  EXPECT_EQ(folders(1, 10), (std::vector<std::string>{"c:\\z\\", "c:\\a\\"}));
  // Folders with equal figures come parent first.
  EXPECT_EQ(folders(3, 10), (std::vector<std::string>{"c:\\z\\", "c:\\a\\", "c:\\a\\b\\", "c:\\a\\b\\c\\"}));
  EXPECT_EQ(folders(3, 1), (std::vector<std::string>{"c:\\z\\"}));
  // A count of 0 means no folders, not an unlimited number.
  EXPECT_TRUE(folders(3, 0).empty());
}

}  // namespace
}  // namespace quarro
