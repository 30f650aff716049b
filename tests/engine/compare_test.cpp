#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "runs/changes_output.h"
#include "tests/support/run_harness.h"

namespace quarro {
namespace {

using test::kTime1998;
using test::kTime2001;
using test::PreviewLine;
using test::Rec;
using test::RunHarness;
using test::SetModifiedTime;

// The change lines of an update run: the preview without its header line and
// its five closing lines.
std::vector<std::string> ChangeLines(const test::RecordingHost& host) {
  std::vector<std::string> texts = host.PreviewTexts();
  if (texts.size() < 6) return {};
  return {texts.begin() + 1, texts.end() - 5};
}

TEST(Compare, TheWorkedExampleGivesItsLinesTotalsAndSnapshot) {
  RunHarness h;
  h.WriteSnapshot(Rec(2048, "c:\\beta\\", "e.txt") + Rec(100, "c:\\beta\\", "c.txt") +
                  Rec(1536, "c:\\alpha\\", "c.txt") + Rec(512, "c:\\", "a.txt"));
  SetModifiedTime(h.Names().snapshotPath, kTime2001);
  h.tree.File("beta/gamma/f.txt", 3000);
  h.tree.File("beta/d.txt", 10);
  h.tree.File("b.txt", 0);
  h.tree.File("beta/e.txt", 3072);  // grew, same date-time
  h.tree.File("alpha/c.txt", 1536);
  h.tree.File("a.txt", 512);

  ASSERT_EQ(h.Update(), RunOutcome::Finished);

  const std::optional<Rgb> none;
  const std::vector<PreviewLine> expected = {
      {"Disk Activity on c: [t] Since 2/3/01 4:05:06 AM", none},
      {" ", none},
      {"In c:\\beta\\gamma\\", none},
      {"     Added f.txt (2.9K)", kColourAdded},
      {" ", none},
      {"In c:\\beta\\", none},
      {"     e.txt Grew from 2.000K to 3.000K", kColourResized},
      {"     Added d.txt (.0K)", kColourAdded},
      {"     Deleted c.txt (.1K)", kColourDeleted},
      {" ", none},
      {"In c:\\", none},
      {"     Added b.txt (.0K)", kColourAdded},
      {" ", none},
      {"Total of Files Added = 2.94K", none},
      {"Total of Files Deleted = 0.10K", none},
      {"Changes to Existing Files = 1.00K", none},
      {"Net Change = 3.84", none},
  };
  EXPECT_EQ(h.host.preview, expected);
  EXPECT_EQ(h.Report(),
            "Disk Activity on c: [t] Since 2/3/01 4:05:06 AM\r\n"
            " \r\nIn c:\\beta\\gamma\\\r\n.   Added f.txt (2.9K)\r\n"
            " \r\nIn c:\\beta\\\r\n.     e.txt Grew from 2.000K to 3.000K\r\n"
            ".   Added d.txt (.0K)\r\n.   Deleted c.txt (.1K)\r\n"
            " \r\nIn c:\\\r\n.   Added b.txt (.0K)\r\n"
            " \r\nTotal of Files Added = 2.94K\r\nTotal of Files Deleted = 0.10K\r\n"
            "Changes to Existing Files = 1.00K\r\nNet Change = 3.84K\r\n");
  EXPECT_EQ(h.bytes.added, 3010);
  EXPECT_EQ(h.bytes.deleted, 100);
  EXPECT_EQ(h.bytes.changed, 1024);
  // The repeated step after the Deleted verdict does not write c.txt twice.
  EXPECT_EQ(h.Snapshot(), Rec(3000, "c:\\beta\\gamma\\", "f.txt") + Rec(3072, "c:\\beta\\", "e.txt") +
                              Rec(10, "c:\\beta\\", "d.txt") + Rec(1536, "c:\\alpha\\", "c.txt") +
                              Rec(0, "c:\\", "b.txt") + Rec(512, "c:\\", "a.txt"));
  // Each folder's files end with a scroll to the last line, and so do the totals.
  EXPECT_EQ(h.host.scrolls, 5);
  EXPECT_TRUE(h.host.currentReportEnabled);
  EXPECT_EQ(h.host.statuses.back(), "Finished Updating");
  EXPECT_EQ(h.host.outcome, "Finished");
}

struct MergeCase {
  const char* what;
  std::string oldSnapshot;
  std::vector<std::pair<const char*, std::int64_t>> files;  // all dated kTime1998
  std::vector<std::string> lines;
  std::int64_t totDeleted;
};

TEST(Compare, MergesTheWalkWithTheOldSnapshot) {
  const std::vector<MergeCase> cases = {
    {"empty old snapshot: everything is added",
     "",
     {{"b.txt", 1}, {"a.txt", 2}},
     {" ", "In c:\\", "     Added b.txt (.0K)", "     Added a.txt (.0K)"},
     0},
    {"old snapshot ends after a match: later files are added",
     Rec(5, "c:\\z\\", "y.txt"),
     {{"z/y.txt", 5}, {"a.txt", 0}},
     {" ", "In c:\\", "     Added a.txt (.0K)"},
     0},
    {"old snapshot ends with a Deleted verdict",
     Rec(5, "c:\\z\\", "y.txt"),
     {{"a/x.txt", 7}},
     {" ", "In c:\\z\\", "     Deleted y.txt (.0K)", " ", "In c:\\a\\", "     Added x.txt (.0K)"},
     5},
    // Old records still unread when the walk ends are files that are gone.
    {"old records ranking before the last file are deleted at the end",
     Rec(1, "c:\\", "b.txt") + Rec(9, "c:\\", "a.txt"),
     {{"b.txt", 1}},
     {" ", "In c:\\", "     Deleted a.txt (.0K)"},
     9},
    {"a held old record and the rest, each under its folder's header",
     Rec(1, "c:\\x\\", "b") + Rec(2, "c:\\", "m") + Rec(3, "c:\\", "a"),
     {{"z/q", 4}},
     {" ", "In c:\\z\\", "     Added q (.0K)", " ", "In c:\\x\\", "     Deleted b (.0K)", " ", "In c:\\",
      "     Deleted m (.0K)", "     Deleted a (.0K)"},
     6},
    {"a drive with no file left", Rec(7, "c:\\", "a"), {}, {" ", "In c:\\", "     Deleted a (.0K)"}, 7},
    {"three deletions before one file",
     Rec(1, "c:\\", "d") + Rec(2, "c:\\", "c") + Rec(3, "c:\\", "b") + Rec(4, "c:\\", "a"),
     {{"a", 4}},
     {" ", "In c:\\", "     Deleted d (.0K)", "     Deleted c (.0K)", "     Deleted b (.0K)"},
     6},
    {"a change of letter case only", Rec(3, "c:\\DOCS\\", "README.TXT"), {{"docs/readme.txt", 3}}, {}, 0},
    {"a change of letter case beyond ASCII",
     Rec(3, "c:\\\xc3\x89T\xc3\x89\\", "\xc3\x89t\xc3\xa9.txt"),  // ÉTÉ\Été.txt
     {{"\xc3\xa9t\xc3\xa9/\xc3\xa9t\xc3\xa9.txt", 3}},            // été/été.txt
     {},
     0},
    {"of two twin files beyond ASCII, one is gone",
     Rec(1, "c:\\", "\xc3\xa9t\xc3\xa9") + Rec(2, "c:\\", "\xc3\x89t\xc3\xa9"),  // été, Été
     {{"\xc3\x89t\xc3\xa9", 2}},
     {" ", "In c:\\", "     Deleted \xc3\xa9t\xc3\xa9 (.0K)"},
     1},
    {"grown from nothing", Rec(0, "c:\\", "f"), {{"f", 1}}, {" ", "In c:\\", "     f Grew from .000K to .001K"}, 0},
    {"shrunk", Rec(4096, "c:\\", "f"), {{"f", 1024}}, {" ", "In c:\\", "     f Shrunk from 4.000K to 1.000K"}, 0},
    // On a case-sensitive system two names may differ in letter case only;
    // then only the exact name matches.
    {"of two twin files, the one walked first is gone",
     Rec(1, "c:\\", "a.txt") + Rec(2, "c:\\", "A.txt"),
     {{"A.txt", 2}},
     {" ", "In c:\\", "     Deleted a.txt (.0K)"},
     1},
    {"of two twin files, the one walked last is gone",
     Rec(1, "c:\\", "a.txt") + Rec(2, "c:\\", "A.txt") + Rec(0, "c:\\", "0.txt"),
     {{"a.txt", 1}, {"0.txt", 0}},
     {" ", "In c:\\", "     Deleted A.txt (.0K)"},
     2},
#if !defined(_WIN32)  // two such twins cannot both be on a Windows disk
    {"a twin file added",
     Rec(2, "c:\\", "A.txt"),
     {{"a.txt", 1}, {"A.txt", 2}},
     {" ", "In c:\\", "     Added a.txt (.0K)"},
     0},
#endif
    {"a file gone from one of two twin folders",
     Rec(1, "c:\\foo\\", "a.txt") + Rec(1, "c:\\Foo\\", "y.txt") + Rec(1, "c:\\", "r.txt"),
     {{"Foo/y.txt", 1}, {"r.txt", 1}},
     {" ", "In c:\\foo\\", "     Deleted a.txt (.0K)"},
     1},
    {"date-time texts differing in letter case only", Rec(1, "c:\\", "f", "1/5/98 3:04:05 pm   "), {{"f", 1}}, {}, 0},
    {"a whole folder removed",
     Rec(1, "c:\\old\\", "b") + Rec(1, "c:\\old\\", "a") + Rec(1, "c:\\", "x"),
     {{"x", 1}},
     {" ", "In c:\\old\\", "     Deleted b (.0K)", "     Deleted a (.0K)"},
     2},
  };
  for (const MergeCase& c : cases) {
    RunHarness h;
    h.WriteSnapshot(c.oldSnapshot);
    h.tree.Folder("");
    h.host.allowEmpty = true;  // "a drive with no file left" is meant
    for (const auto& [rel, size] : c.files) h.tree.File(rel, size);
    ASSERT_EQ(h.Update(), RunOutcome::Finished) << c.what;
    EXPECT_EQ(ChangeLines(h.host), c.lines) << c.what;
    EXPECT_EQ(h.bytes.deleted, c.totDeleted) << c.what;
    EXPECT_EQ(h.host.messages, std::vector<std::string>{}) << c.what;  // twins are in order, not damage
    // Whatever the old snapshot held, the new one is exactly the walk.
    RunHarness fresh;
    for (const auto& [rel, size] : c.files) fresh.tree.File(rel, size);
    fresh.Init();
    EXPECT_EQ(h.Snapshot(), fresh.Snapshot()) << c.what;
  }
}

TEST(Compare, SizeLineComesBeforeTheDateLineUnderOneHeader) {
  RunHarness h;
  h.WriteSnapshot(Rec(10, "c:\\", "f"));
  h.tree.File("f", 20, kTime2001);
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  EXPECT_EQ(ChangeLines(h.host),
            (std::vector<std::string>{" ", "In c:\\", "     f Grew from .010K to .020K",
                                      "     f Time changed from 1/5/98 3:04:05 PM    to 2/3/01 4:05:06 AM   "}));
  EXPECT_EQ(h.host.preview[4].colour, kColourRedated);
}

TEST(Compare, WithoutSizeDateChecksOnlyAddsAndDeletesAreReported) {
  RunHarness h;
  h.options.sizeDate = false;
  h.WriteSnapshot(Rec(1, "c:\\", "h") + Rec(10, "c:\\", "f"));
  h.tree.File("g", 2048);
  h.tree.File("f", 20, kTime2001);
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  EXPECT_EQ(ChangeLines(h.host),
            (std::vector<std::string>{" ", "In c:\\", "     Deleted h (.0K)", "     Added g (2.0K)"}));
  EXPECT_EQ(h.bytes.changed, 0);
  EXPECT_EQ(h.totals.changed, "0.00");
}

TEST(Compare, WithoutAddsDeletesTheirLinesAreLeftOutButStillCounted) {
  RunHarness h;
  h.options.addsDeletes = false;
  h.WriteSnapshot(Rec(2048, "c:\\", "h") + Rec(10, "c:\\", "f"));
  h.tree.File("g", 1024);
  h.tree.File("f", 20);
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  EXPECT_EQ(ChangeLines(h.host), (std::vector<std::string>{" ", "In c:\\", "     f Grew from .010K to .020K"}));
  EXPECT_EQ(h.totals.added, "1.00");
  EXPECT_EQ(h.totals.deleted, "2.00");
  EXPECT_NE(h.Snapshot().find("\"g\""), std::string::npos);
}

TEST(Compare, ADamagedOldSnapshotIsReportedOnceAndThenCountsAsEnded) {
  RunHarness h;
  h.WriteSnapshot(Rec(1, "c:\\", "d") + "garbage without fields\r\n" + Rec(1, "c:\\", "b"));
  h.tree.File("d", 1);
  h.tree.File("c", 1);
  h.tree.File("b", 1);
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  EXPECT_EQ(h.host.messages, (std::vector<std::string>{"oops, read past end"}));
  EXPECT_EQ(ChangeLines(h.host),
            (std::vector<std::string>{" ", "In c:\\", "     Added c (.0K)", "     Added b (.0K)"}));
  EXPECT_EQ(h.Snapshot(), Rec(1, "c:\\", "d") + Rec(1, "c:\\", "c") + Rec(1, "c:\\", "b"));  // healed
}

// Records out of order, or with a size no file has, are damage like a cut
// record: reported once, and the old snapshot ends at the last good record.
TEST(Compare, RecordsOutOfOrderOrOutOfRangeAreDamage) {
  const std::string c = Rec(3, "c:\\", "c"), b = Rec(2, "c:\\", "b"), a = Rec(1, "c:\\", "a");
  const struct {
    const char* what;
    std::string oldSnapshot;
    std::vector<std::string> lines;
    std::int64_t deleted = 0;  // the last good record, held when the walk ends, is gone
  } cases[] = {
      {"ten NUL bytes between two records",
       c + std::string(10, '\0') + b + a,
       {" ", "In c:\\", "     Added b (.0K)", "     Added a (.0K)"}},
      {"a name overwritten by ten NUL bytes",
       c + Rec(2, "c:\\", std::string(10, '\0')) + a,
       {" ", "In c:\\", "     Added b (.0K)", "     Added a (.0K)", "     Deleted " + std::string(10, '\0') + " (.0K)"},
       2},
      {"lines reversed", a + b + c, {" ", "In c:\\", "     Added c (.0K)", "     Added b (.0K)"}},
      {"lines shuffled", b + c + a, {" ", "In c:\\", "     Added c (.0K)", "     Added a (.0K)"}},
      {"a subfolder after its parent's files",
       a + Rec(3, "c:\\z\\", "q"),
       {" ", "In c:\\", "     Added c (.0K)", "     Added b (.0K)"}},
      {"one record twice", c + c + b + a, {" ", "In c:\\", "     Added b (.0K)", "     Added a (.0K)"}},
      {"a size of 2^63",
       c + "9223372036854775808,\"1/5/98 3:04:05 PM   \",\"c:\\\",\"b\"\r\n" + a,
       {" ", "In c:\\", "     Added b (.0K)", "     Added a (.0K)"}},
      {"a size of -2^63",
       c + "-9223372036854775808,\"1/5/98 3:04:05 PM   \",\"c:\\\",\"b\"\r\n" + a,
       {" ", "In c:\\", "     Added b (.0K)", "     Added a (.0K)"}},
  };
  const std::string healed = c + b + a;  // the committed snapshot is the walk
  for (const auto& k : cases) {
    RunHarness h;
    h.WriteSnapshot(k.oldSnapshot);
    h.tree.File("c", 3);
    h.tree.File("b", 2);
    h.tree.File("a", 1);
    ASSERT_EQ(h.Update(), RunOutcome::Finished) << k.what;
    EXPECT_EQ(h.host.messages, std::vector<std::string>{"oops, read past end"}) << k.what;
    EXPECT_EQ(ChangeLines(h.host), k.lines) << k.what;
    EXPECT_EQ(h.bytes.deleted, k.deleted) << k.what;
    EXPECT_EQ(h.Snapshot(), healed) << k.what;
  }
}

// Byte totals of sizes up to the largest a record may carry stop at the
// largest number instead of wrapping around.
TEST(Compare, ByteTotalsNeverWrapAround) {
  RunHarness h;
  const long long big = kMaxRecordSize;
  h.WriteSnapshot(Rec(big, "c:\\", "z") + Rec(big, "c:\\", "y") + Rec(big, "c:\\", "x") + Rec(big, "c:\\", "b"));
  h.tree.File("b", 0);
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  EXPECT_EQ(h.host.messages, std::vector<std::string>{});
  EXPECT_EQ(h.bytes.deleted, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(h.bytes.changed, -big);
  EXPECT_EQ(h.totals.deleted, "9,007,199,254,740,992.00");
}

}  // namespace
}  // namespace quarro

namespace quarro {
namespace {

// The merge of one run starts from nothing the run before it left: the last
// old record the first run read must not count as a neighbour of the second
// run's first record, or a name changed in letter case only would look like
// one of two twins.
TEST(Compare, ASecondRunInTheSameProcessStartsWithoutTheFirstRunsOldRecord) {
  test::RunHarness h;
  h.WriteSnapshot(test::Rec(1, "c:\\", "Readme.txt"));
  h.tree.File("Readme.txt", 1);
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  ASSERT_EQ(ChangeLines(h.host), std::vector<std::string>{});

  std::filesystem::remove(h.tree.Path("Readme.txt"));
  h.tree.File("readme.txt", 1);
  h.WriteSnapshot(test::Rec(1, "c:\\", "README.TXT"));
  h.ClearDisplay();
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  EXPECT_EQ(ChangeLines(h.host), std::vector<std::string>{});
}

}  // namespace
}  // namespace quarro

#include "changes/history.h"

namespace quarro {
namespace {

// The files gone at the end of the walk (old records ranking after its last
// file) are reported with a pause every 151 records: a cancel at the first
// of them stops the report there, and the run commits nothing.
TEST(Compare, ACancelWhileTheFilesGoneAtTheEndAreReportedStopsThereAndCommitsNothing) {
  test::RunHarness h;
  h.tree.File("zz.txt", 1);  // the walk's one file, walked before every old record below
  std::string old = test::Rec(1, "c:\\", "zz.txt");
  for (int i = 399; i >= 0; --i) old += test::Rec(2, "c:\\", "a" + std::to_string(1000 + i));
  h.WriteSnapshot(old);
  // The walk pauses once, on entry to the root; the report of the files
  // gone pauses next, after its 151st record.
  h.host.cancelAtPause = 2;
  ScanRequest request = h.UpdateRequest();
  const std::string changesFile = h.home.Path("changes.jsonl");
  request.changes = ChangesToFile(changesFile);
  h.state.StartScan();
  ASSERT_EQ(ScanRun(h.Services(), request).Execute(), RunOutcome::Cancelled);

  EXPECT_EQ(h.host.pauses, 2);
  const std::string changes = test::ReadFileBytes(changesFile);
  std::vector<std::string> deleted;
  for (size_t at = changes.find(R"("kind":"deleted")"); at != std::string::npos;
       at = changes.find(R"("kind":"deleted")", at + 1)) {
    const size_t name = changes.find(R"("name":")", at) + 8;
    deleted.push_back(changes.substr(name, changes.find('"', name) - name));
  }
  ASSERT_EQ(deleted.size(), 151u);
  EXPECT_EQ(deleted.front(), "a1399");
  EXPECT_EQ(deleted.back(), "a1249");
  EXPECT_EQ(changes.find("a1248"), std::string::npos);
  EXPECT_NE(changes.find(R"("complete":false)"), std::string::npos);
  // The header line, the folder's two lines and the 151 Deleted lines, all
  // blanked by the cancel; no closing lines.
  EXPECT_EQ(h.host.preview.size(), 154u);
  EXPECT_EQ(h.Report().find("Total of Files"), std::string::npos);
  EXPECT_EQ(h.Report().find("a1248"), std::string::npos);
  EXPECT_EQ(h.Snapshot(), old);
  EXPECT_FALSE(std::filesystem::exists(HistoryFolder(h.dataFolder(), 'c') + std::string(kLastRunFileName)));
  EXPECT_EQ(h.host.cues, std::vector<std::string>{"start.wav"});
}

}  // namespace
}  // namespace quarro
