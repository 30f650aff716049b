// The totals read: one entry per run of records of one folder, its size text,
// kind and label; the pause every 500 records and the cancel after it.
#include <gtest/gtest.h>

#include <optional>

#include "engine/snapshot_record.h"
#include "tests/support/temp_tree.h"
#include "tests/tree/tree_test_support.h"
#include "tree/folder_entries.h"

namespace quarro::test {
namespace {

struct Entry {
  std::string path, kind, size, label;
  friend bool operator==(const Entry&, const Entry&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << e.path << " | " << e.kind << " | '" << e.size << "' | " << e.label << "}";
  }
};

class TotalsRead : public ::testing::Test {
 protected:
  // Reads a snapshot of these lines (or bytes) into `entries`.
  TreeRead Read(const std::vector<SnapshotLine>& lines) { return ReadBytes(SnapshotText(lines)); }
  TreeRead ReadBytes(const std::string& bytes) {
    const std::string path = dir.Path("DdfcXDir.ddf");
    WriteFileBytes(path, bytes);
    snapshot.emplace(path);
    return LoadEntData(*snapshot, NumberSigns{}, host, entries);
  }
  std::vector<Entry> Entries() const {
    std::vector<Entry> out;
    for (std::size_t i = 2; i <= entries.HighestIndex(); ++i) {
      out.push_back({entries.EntPath[i], entries.EntKind[i], entries.EntSize[i], entries.EntLabel[i]});
    }
    return out;
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> out;
    for (const Entry& e : Entries()) out.push_back(e.label);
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
  const std::vector<Entry> expected = {
      {"c:\\b\\", "lower", "    4", "c:\\b\\ (2 Files)"},
      {"c:\\a\\x\\", "lower", "    2", "c:\\a\\x\\ (1 File)"},
      {"c:\\a\\", "lower", "  586", "c:\\a\\ (1 File)"},
      {"c:\\", "drive", "    5", "c:\\ (2 Files)"},
  };
  EXPECT_EQ(Entries(), expected);
  // The two leading elements stay empty.
  for (const auto* array : {&entries.EntSize, &entries.EntKind, &entries.EntLabel, &entries.EntPath}) {
    ASSERT_EQ(array->size(), 6u);
    EXPECT_EQ((*array)[0], "");
    EXPECT_EQ((*array)[1], "");
  }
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
    entries.Reset();
    snapshot.reset();
    Read(c.lines);
    EXPECT_EQ(Labels(), c.labels);
  }
}

TEST_F(TotalsRead, ByteTotalsAreRoundedToWholeKPerFolder) {
  Read({{"c:\\b\\", 300}, {"c:\\b\\", 211}, {"c:\\a\\", 500}, {"c:\\a\\", 12}});
  ASSERT_EQ(Entries().size(), 2u);
  EXPECT_EQ(Entries()[0].size, "    0");  // 511 bytes
  EXPECT_EQ(Entries()[1].size, "    1");  // 512 bytes
}

// Sizes up to the largest a record may carry add up without wrapping around.
TEST_F(TotalsRead, AFolderTotalStopsAtTheLargestNumberInsteadOfWrapping) {
  Read({{"c:\\a\\", kMaxRecordSize}, {"c:\\a\\", kMaxRecordSize}, {"c:\\a\\", kMaxRecordSize}});
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(Entries()[0].size, "9,007,199,254,740,992");  // (2^63 - 1) / 1024, rounded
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

TEST(FolderKind, ByLengthAndTheBackslashFromTheFourthCharacterOn) {
  struct Case {
    const char* folder;
    std::string_view kind;
  };
  const Case cases[] = {
      {"c:\\", kKindDrive},      {"c:\\a\\", kKindLower},  {"c:\\windows\\system\\", kKindLower},
      {"c:\\abc", kKindParrent}, {"c:\\\\", kKindParrent}, {"c:", kKindParrent},
      {"", kKindParrent},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderKind(c.folder), c.kind) << c.folder;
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
    entries.Reset();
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
  EXPECT_EQ(entries.Count(), 499u);
  EXPECT_EQ(entries.EntLabel.back(), "c:\\f000702\\ (1 File)");
  EXPECT_EQ(host.log, (std::vector<std::string>{"pause", "CancelTree", "status:Building Tree: 500 Files So Far"}));
}

TEST_F(TotalsRead, ExitClickAtTheSecondPause) {
  host.cancelAtPause = 2;
  const TreeRead read = Read(ManyRecords(1200, true));
  EXPECT_EQ(read.end, TreeReadEnd::Cancelled);
  EXPECT_EQ(entries.Count(), 999u);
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
    entries.Reset();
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
  EXPECT_EQ(entries.Count(), 0u);
}

}  // namespace
}  // namespace quarro::test
