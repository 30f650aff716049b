// A drive's exclusions in its runs: what an exclusion added after a run
// leaves out is neither compared nor reported, only counted; removed, its
// files come back as added; and the list itself is one of the program's own
// files, private and never reached through a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "changes/changes_file.h"
#include "platform/api/error.h"
#include "runs/changes_output.h"
#include "runs/exclusion_list.h"
#include "tests/support/run_harness.h"

namespace quarro {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::Rec;
using test::RunHarness;
using test::WriteFileBytes;

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An update run whose changes also go to a file outside the drive.
struct UpdateSeen {
  RunOutcome outcome;
  std::string report;
  std::vector<std::string> preview;
  std::string changes;
  RunSummary summary;
  std::string status;
};

UpdateSeen UpdateWithChanges(RunHarness& h, const test::TempTree& out) {
  h.ClearDisplay();
  ScanRequest request = h.UpdateRequest();
  request.changes = ChangesToFile(out.Path("changes.jsonl"));
  h.state.StartScan();
  UpdateSeen seen;
  seen.outcome = ScanRun(h.Services(), request).Execute();
  seen.report = h.Report();
  seen.preview = h.host.PreviewTexts();
  seen.changes = ReadFileBytes(out.Path("changes.jsonl"));
  seen.summary = ReadSummary(out.Path("changes.jsonl")).value_or(RunSummary{});
  seen.status = h.host.statuses.empty() ? "" : h.host.statuses.back();
  return seen;
}

TEST(ExclusionsInRuns, AnExclusionAddedAfterARunReportsNoneOfItsFilesAndCountsThem) {
  RunHarness h;
  test::TempTree out;
  h.tree.File("src/main.c", 100);
  h.tree.File("build/obj/a.o", 5000);
  h.tree.File("build/obj/b.o", 3000);
  h.tree.File("build/log.txt", 10);
  h.tree.File("notes.tmp", 2048);
  h.tree.File("readme", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  ASSERT_EQ(AddExclusion(*h.fs, h.dataFolder(), 'c', "build/"), "");
  ASSERT_EQ(AddExclusion(*h.fs, h.dataFolder(), 'c', "*.tmp"), "");

  const UpdateSeen added = UpdateWithChanges(h, out);
  ASSERT_EQ(added.outcome, RunOutcome::Finished);
  EXPECT_FALSE(Holds(added.report, ".   Deleted ")) << added.report;
  EXPECT_FALSE(Holds(added.report, "In c:\\build")) << added.report;
  for (const std::string& line : added.preview) EXPECT_FALSE(Holds(line, "     Deleted ")) << line;
  EXPECT_FALSE(Holds(added.changes, "\"kind\"")) << added.changes;
  EXPECT_TRUE(Holds(added.report, "Net Change = 0.00K"));
  const RunSummary& s = added.summary;
  EXPECT_EQ(s.deletedFiles, 0);
  EXPECT_EQ(s.excludedFolders, 1);
  EXPECT_EQ(s.excludedFiles, 1);
  EXPECT_EQ(s.excludedBytes, 2048);
  EXPECT_EQ(s.excludedOldFiles, 4);
  EXPECT_EQ(s.excludedOldBytes, 5000 + 3000 + 10 + 2048);
  EXPECT_EQ(added.status, "Finished Updating; exclusions left out 1 folder and 1 file (2.00K)");
  EXPECT_EQ(h.Snapshot(), Rec(100, "c:\\src\\", "main.c") + Rec(1, "c:\\", "readme"));

  // Taken off the list, the folder's files are new to the next run.
  ASSERT_EQ(RemoveExclusion(*h.fs, h.dataFolder(), 'c', "build/"), "");
  const UpdateSeen removed = UpdateWithChanges(h, out);
  ASSERT_EQ(removed.outcome, RunOutcome::Finished);
  for (const char* line : {".   Added b.o (2.9K)", ".   Added a.o (4.9K)", ".   Added log.txt (.0K)"}) {
    EXPECT_TRUE(Holds(removed.report, line)) << line << "\n" << removed.report;
  }
  EXPECT_FALSE(Holds(removed.report, "notes.tmp"));
  EXPECT_EQ(removed.summary.addedFiles, 3);
  EXPECT_EQ(removed.summary.addedBytes, 8010);
  EXPECT_EQ(removed.summary.excludedFolders, 0);
  EXPECT_EQ(removed.summary.excludedOldFiles, 0);  // notes.tmp has no record since the last run
  EXPECT_EQ(removed.status, "Finished Updating; exclusions left out 1 file (2.00K)");

  // Without any exclusion left, the status says what it always said.
  ASSERT_EQ(RemoveExclusion(*h.fs, h.dataFolder(), 'c', "*.tmp"), "");
  EXPECT_EQ(UpdateWithChanges(h, out).status, "Finished Updating");
}

// Old records where an exclusion now leaves files out are passed over, but
// read and checked as every record is: a damaged snapshot is said at the
// same record as without the exclusion.
TEST(ExclusionsInRuns, OldRecordsLeftOutAreStillCheckedForDamage) {
  for (const bool excluded : {false, true}) {
    RunHarness h;
    h.tree.File("z/b", 1);
    h.tree.File("z/c", 1);
    h.tree.File("a", 1);
    // Descending order has c before b: the second record is out of order.
    h.WriteSnapshot(Rec(1, "c:\\z\\", "b") + Rec(1, "c:\\z\\", "c") + Rec(1, "c:\\", "a"));
    if (excluded) {
      ASSERT_EQ(AddExclusion(*h.fs, h.dataFolder(), 'c', "/z/"), "");
    }
    ScanRun run(h.Services(), h.UpdateRequest());
    h.state.StartScan();
    ASSERT_EQ(run.Execute(), RunOutcome::Finished);
    EXPECT_EQ(run.BaselineDamagedAt(), std::optional<std::int64_t>(2)) << excluded;
    EXPECT_EQ(h.host.messages, std::vector<std::string>{std::string(kDamagedSnapshotMessage)}) << excluded;
  }
}

TEST(ExclusionList, KeepsItsCommentsAndRefusesWhatItCannotTake) {
  RunHarness h;
  const std::string path = h.home.Path("exclude-c.txt");
  WriteFileBytes(path, "# caches\n.cache/\n");
  EXPECT_EQ(AddExclusion(*h.fs, h.dataFolder(), 'C', "  node_modules/ "), "");
  const struct {
    const char* pattern;
    const char* refused;
  } adds[] = {
      {"", "a pattern cannot be empty"},
      {"node_modules/", "c: leaves out node_modules/ already"},
      {"[abc", "[abc cannot be a pattern: it has a [ with no ] to close it"},
  };
  for (const auto& a : adds) EXPECT_EQ(AddExclusion(*h.fs, h.dataFolder(), 'c', a.pattern), a.refused);
  EXPECT_EQ(RemoveExclusion(*h.fs, h.dataFolder(), 'c', "*.tmp"), "c: has no exclusion *.tmp");
  EXPECT_EQ(RemoveExclusion(*h.fs, h.dataFolder(), 'c', "# caches"), "c: has no exclusion # caches");
  EXPECT_EQ(ReadFileBytes(path), "# caches\n.cache/\nnode_modules/\n");
  EXPECT_EQ(RemoveExclusion(*h.fs, h.dataFolder(), 'c', ".cache/"), "");
  EXPECT_EQ(ReadFileBytes(path), "# caches\nnode_modules/\n");
  EXPECT_FALSE(fs::exists(path + ".new"));
#if !defined(_WIN32)
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
}

// A line that cannot be a pattern is named with its number and left out; the
// run goes on with the others.
TEST(ExclusionList, ALineThatCannotBeAPatternIsNamedAndLeftOut) {
  RunHarness h;
  h.tree.File("keep/a", 1);
  h.tree.File("skip/b", 1);
  h.tree.File("c.tmp", 1);
  const std::string path = h.home.Path("exclude-c.txt");
  WriteFileBytes(path, "skip/\r\n[bad\n\n   # a comment\n*.tmp\n");
  const ExclusionList list = ReadExclusionList(*h.fs, h.dataFolder(), 'c');
  EXPECT_EQ(list.patterns, (std::vector<std::string>{"skip/", "*.tmp"}));
  const std::string problem = path + " line 2: it has a [ with no ] to close it: [bad";
  EXPECT_EQ(list.problems, std::vector<std::string>{problem});

  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_EQ(h.host.warnings, std::vector<std::string>{problem + "; it is left out"});
  EXPECT_EQ(h.Snapshot(), Rec(1, "c:\\keep\\", "a"));
}

#if !defined(_WIN32)  // making a symbolic link needs a privilege on Windows
// A link in the list's place is refused, by the runs, the editing and the
// reading alike, and what it leads to stays as it was.
TEST(ExclusionList, ALinkInItsPlaceIsRefusedNeverFollowed) {
  RunHarness h;
  h.tree.File("a", 1);
  WriteFileBytes(h.home.Path("elsewhere.txt"), "*\n");
  fs::create_symlink(h.home.Path("elsewhere.txt"), h.home.Path("exclude-c.txt"));
  EXPECT_THROW(ReadExclusionList(*h.fs, h.dataFolder(), 'c'), SystemError);
  EXPECT_THROW(AddExclusion(*h.fs, h.dataFolder(), 'c', "x"), SystemError);
  EXPECT_THROW(RemoveExclusion(*h.fs, h.dataFolder(), 'c', "*"), SystemError);
  EXPECT_THROW(h.Init(), SystemError);
  EXPECT_FALSE(fs::exists(h.Names().snapshotPath));
  EXPECT_EQ(ReadFileBytes(h.home.Path("elsewhere.txt")), "*\n");
  EXPECT_TRUE(fs::is_symlink(h.home.Path("exclude-c.txt")));
}
#endif

// Patterns given for one run count in that run alone, beside the list's.
TEST(ExclusionsInRuns, PatternsOfOneRunCountInThatRunAlone) {
  RunHarness h;
  h.tree.File("a.log", 1);
  h.tree.File("b.txt", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  ScanRequest request = h.UpdateRequest();
  request.exclusions = {"*.log"};
  h.state.StartScan();
  ASSERT_EQ(ScanRun(h.Services(), request).Execute(), RunOutcome::Finished);
  EXPECT_FALSE(Holds(h.Report(), ".   Deleted "));
  EXPECT_EQ(h.Snapshot(), Rec(1, "c:\\", "b.txt"));
  EXPECT_FALSE(fs::exists(h.home.Path("exclude-c.txt")));

  h.ClearDisplay();
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  EXPECT_TRUE(Holds(h.Report(), ".   Added a.log (.0K)")) << h.Report();
}

}  // namespace
}  // namespace quarro
