// The totals read: one entry per run of records of one folder, its kind,
// file count and byte total; the texts made from them; the pause every 500
// records and the cancel after it.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "engine/snapshot_record.h"
#include "tests/support/temp_tree.h"
#include "tests/tree/tree_test_support.h"
#include "tree/folder_entries.h"

namespace quarro {

// How a failing comparison shows an entry.
void PrintTo(const FolderEntry& e, std::ostream* os) {
  *os << "{" << e.path << " | kind " << static_cast<int>(e.kind) << " | " << e.files << " files | " << e.bytes
      << " bytes}";
}

namespace test {
namespace {

class TotalsRead : public ::testing::Test {
 protected:
  // Reads a snapshot of these lines (or bytes) into `entries`.
  TreeRead Read(const std::vector<SnapshotLine>& lines) { return ReadBytes(SnapshotText(lines)); }
  TreeRead ReadBytes(const std::string& bytes) {
    const std::string path = dir.Path("DdfcXDir.ddf");
    WriteFileBytes(path, bytes);
    snapshot.emplace(path);
    return LoadEntData(*snapshot, host, entries);
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> out;
    for (const FolderEntry& e : entries) out.push_back(EntryLabel(e.path, e.files));
    return out;
  }

  TempTree dir;
  std::optional<TextReader> snapshot;
  TreeBuilding state;
  ScriptedReadHost host{state};
  FolderEntries entries;
};

TEST_F(TotalsRead, ExampleDriveGivesFourEntriesInFileOrder) {
  const TreeRead read = Read(ExampleSnapshot());
  EXPECT_EQ(read.end, TreeReadEnd::Finished);
  EXPECT_EQ(read.records, 6);
  const FolderEntries expected = {
      {"c:\\b\\", FolderKind::BelowRoot, 2, 4000},
      {"c:\\a\\x\\", FolderKind::BelowRoot, 1, 2048},
      {"c:\\a\\", FolderKind::BelowRoot, 1, 599808},
      {"c:\\", FolderKind::DriveRoot, 2, 5220},
  };
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"c:\\b\\ (2 Files)", "c:\\a\\x\\ (1 File)", "c:\\a\\ (1 File)",
                                                "c:\\ (2 Files)"}));
  EXPECT_TRUE(host.log.empty());  // six records: no pause
}

TEST_F(TotalsRead, GroupsFollowRunsOfRecords) {
  struct Case {
    const char* name;
    std::vector<SnapshotLine> lines;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"one record", {{"c:\\a\\", 1}}, {"c:\\a\\ (1 File)"}},
      {"last record opens a folder",
       {{"c:\\b\\", 1}, {"c:\\b\\", 1}, {"c:\\a\\", 1}},
       {"c:\\b\\ (2 Files)", "c:\\a\\ (1 File)"}},
      {"last record continues a folder",
       {{"c:\\b\\", 1}, {"c:\\a\\", 1}, {"c:\\a\\", 1}},
       {"c:\\b\\ (1 File)", "c:\\a\\ (2 Files)"}},
      {"a folder in two runs",
       {{"c:\\a\\", 1}, {"c:\\b\\", 1}, {"c:\\a\\", 1}},
       {"c:\\a\\ (1 File)", "c:\\b\\ (1 File)", "c:\\a\\ (1 File)"}},
      {"letter case makes another folder", {{"c:\\A\\", 1}, {"c:\\a\\", 1}}, {"c:\\A\\ (1 File)", "c:\\a\\ (1 File)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    entries.clear();
    snapshot.reset();
    Read(c.lines);
    EXPECT_EQ(Labels(), c.labels);
  }
}

// Each folder's bytes are summed before they are shown as whole K, not K per file.
TEST_F(TotalsRead, ByteTotalsAreSummedPerFolderAndShownAsWholeK) {
  Read({{"c:\\b\\", 300}, {"c:\\b\\", 211}, {"c:\\a\\", 500}, {"c:\\a\\", 12}});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].bytes, 511);
  EXPECT_EQ(entries[1].bytes, 512);
  EXPECT_EQ(SizeText(entries[0].bytes, NumberSigns{}), "    0");
  EXPECT_EQ(SizeText(entries[1].bytes, NumberSigns{}), "    1");
}

// Sizes up to the largest a record may carry add up without wrapping around.
TEST_F(TotalsRead, AFolderTotalStopsAtTheLargestNumberInsteadOfWrapping) {
  Read({{"c:\\a\\", kMaxRecordSize}, {"c:\\a\\", kMaxRecordSize}, {"c:\\a\\", kMaxRecordSize}});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].bytes, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(SizeText(entries[0].bytes, NumberSigns{}), "9,007,199,254,740,992");  // (2^63 - 1) / 1024, rounded
}

TEST(SizeText, WholeKRightAlignedToTheWidthOfTheLongForm) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "    0"},
      {511, "    0"},
      {512, "    1"},
      {12800, "   13"},
      {999LL * 1024, "  999"},
      {999LL * 1024 + 512, "1,000"},
      {10240LL * 1024, "10,240"},
      {5LL * 1024 * 1024 * 1024 * 1024, "5,368,709,120"},  // 5 TiB: far beyond 32 bits
  };
  for (const Case& c : cases) EXPECT_EQ(SizeText(c.bytes, NumberSigns{}), c.text) << c.bytes;
}

TEST(SizeText, PadsByCharactersWhenTheSeparatorTakesSeveralBytes) {
  const NumberSigns signs{"\u00a0", ","};  // a no-break space, two bytes in UTF-8
  EXPECT_EQ(SizeText(5LL * 1024, signs), "    5");
  EXPECT_EQ(SizeText(1500LL * 1024, signs), "1\u00a0500");
}

TEST(EntryLabel, OneFileOrMany) {
  EXPECT_EQ(EntryLabel("c:\\a\\", 1), "c:\\a\\ (1 File)");
  EXPECT_EQ(EntryLabel("c:\\", 2), "c:\\ (2 Files)");
  EXPECT_EQ(EntryLabel("c:\\b\\", 1234567), "c:\\b\\ (1234567 Files)");  // no thousands separator
}

TEST(KindOf, ByLengthAndTheBackslashFromTheFourthCharacterOn) {
  struct Case {
    const char* folder;
    FolderKind kind;
  };
  const Case cases[] = {
      {"c:\\", FolderKind::DriveRoot},
      {"c:\\a\\", FolderKind::BelowRoot},
      {"c:\\windows\\system\\", FolderKind::BelowRoot},
      {"c:\\abc", FolderKind::OtherForm},
      {"c:\\\\", FolderKind::OtherForm},
      {"c:", FolderKind::OtherForm},
      {"", FolderKind::OtherForm},
  };
  for (const Case& c : cases) EXPECT_EQ(KindOf(c.folder), c.kind) << c.folder;
}

TEST_F(TotalsRead, PausesEvery500RecordsThenShowsTheProgress) {
  struct Case {
    int records;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {500, {}},
      {501, {"pause", "status:Building Tree: 500 Files So Far"}},
      {1500, {"pause", "status:Building Tree: 500 Files So Far", "pause", "status:Building Tree: 1000 Files So Far"}},
      {1501,
       {"pause", "status:Building Tree: 500 Files So Far", "pause", "status:Building Tree: 1000 Files So Far", "pause",
        "status:Building Tree: 1500 Files So Far"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    host.log.clear();
    entries.clear();
    snapshot.reset();
    const TreeRead read = Read(ManyRecords(c.records, false));
    EXPECT_EQ(read.end, TreeReadEnd::Finished);
    EXPECT_EQ(read.records, c.records);
    EXPECT_EQ(host.log, c.log);
    EXPECT_EQ(Labels(), std::vector<std::string>{"c:\\f000001\\ (" + std::to_string(c.records) + " Files)"});
  }
}

TEST_F(TotalsRead, ExitClickAtAPauseEndsTheReadAndKeepsTheStoredEntries) {
  // 1200 records, each of its own folder. At the first pause 500 records are
  // read: the groups of the first 499 are stored, the 500th is being counted.
  host.cancelAtPause = 1;
  const TreeRead read = Read(ManyRecords(1200, true));
  EXPECT_EQ(read.end, TreeReadEnd::Cancelled);
  EXPECT_EQ(read.records, 500);
  ASSERT_EQ(entries.size(), 499u);
  EXPECT_EQ(entries.back(), (FolderEntry{"c:\\f000702\\", FolderKind::BelowRoot, 1, 1024}));
  EXPECT_EQ(host.log, (std::vector<std::string>{"pause", "CancelTree", "status:Building Tree: 500 Files So Far"}));
}

TEST_F(TotalsRead, ExitClickAtTheSecondPause) {
  host.cancelAtPause = 2;
  const TreeRead read = Read(ManyRecords(1200, true));
  EXPECT_EQ(read.end, TreeReadEnd::Cancelled);
  EXPECT_EQ(entries.size(), 999u);
}

// The records read whole before the damage all count, the group being
// counted when it came included: the first record's group as well.
TEST_F(TotalsRead, DamagedRecordEndsTheReadAndKeepsTheGroupsBeforeIt) {
  const std::string damage = "12,\"1/5/98\"\r\n";
  struct Case {
    std::vector<SnapshotLine> before;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases{
      {{{"c:\\b\\", 1}, {"c:\\a\\", 2}}, {"c:\\b\\ (1 File)", "c:\\a\\ (1 File)"}},
      {{{"c:\\b\\", 1}, {"c:\\b\\", 2}}, {"c:\\b\\ (2 Files)"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    entries.clear();
    const TreeRead read = ReadBytes(SnapshotText(c.before) + damage + SnapshotText({{"c:\\z\\", 3}}));
    EXPECT_EQ(read.end, TreeReadEnd::Damaged);
    EXPECT_EQ(read.records, static_cast<std::int64_t>(c.before.size()));
    EXPECT_EQ(Labels(), c.labels);
  }
}

TEST_F(TotalsRead, SnapshotWithoutRecordsGivesNoEntry) {
  const TreeRead read = ReadBytes("");
  EXPECT_EQ(read.end, TreeReadEnd::Finished);
  EXPECT_EQ(read.records, 0);
  EXPECT_TRUE(entries.empty());
}

}  // namespace
}  // namespace test
}  // namespace quarro
