#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "changes/changes_file.h"
#include "changes/growth.h"
#include "changes/history.h"
#include "platform/api/error.h"
#include "platform/date_time_pattern.h"
#include "platform/fixed_us_settings.h"
#include "platform/system_file_system.h"
#include "runs/changes_output.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/run_harness.h"
#include "tests/support/temp_tree.h"

namespace quarro {
namespace {

using test::kTime1998;
using test::kTime2001;
using test::RunHarness;
using test::TempTree;

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kHour = 3600;

// A path as the changes file writes it on this system.
std::string Native(std::string path) {
#if defined(_WIN32)
  for (char& c : path) c = c == '/' ? '\\' : c;
#endif
  return path;
}

// The drive's runs as the data folder keeps them.
std::vector<HistoryRun> ListHistory(const std::string& homePath, char letter) {
  SystemFileSystem fs;
  return HistoryStore(fs, homePath, letter).Runs();
}

std::vector<ChangeRecord> ReadAll(const std::string& path, std::optional<RunSummary>* summary = nullptr) {
  std::vector<ChangeRecord> records;
  const auto s = ReadChangesFile(path, [&records](const ChangeRecord& r) { records.push_back(r); });
  if (summary != nullptr) *summary = s;
  return records;
}

TEST(DateTimeText, ReadsBackWhatEveryPatternWrote) {
  const std::int64_t moments[] = {0, kTime1998, kTime2001, 1797000000 /* 2026 */, 1797000000 + 12 * 3600};
  const char* patterns[] = {"M/d/yy h:mm:ss AP", "dd.MM.yyyy HH:mm:ss", "yyyy-MM-dd H:mm", "d MMMM yyyy hh:mm:ss ap",
                            "ddd, d MMM yy h:m:s A"};
  for (const char* pattern : patterns) {
    const PatternRegionalSettings settings(DateTimePattern(pattern, CalendarNames{}), NumberSigns{},
                                           PatternRegionalSettings::Zone::Utc);
    for (const std::int64_t moment : moments) {
      const std::string text = settings.DateTimeText(moment);
      const std::int64_t expected = std::string_view(pattern).find('s') == std::string_view::npos ? moment - moment % 60
                                                                                                  : moment;
      EXPECT_EQ(settings.ReadDateTimeText(text + "   "), expected) << pattern << " " << text;
    }
  }
  const FixedUsSettings us;
  for (const char* bad : {"", "13/5/98 3:04:05 PM", "1/5/98 3:04:05", "1/5/98 3:04:05 PM x", "1/32/98 3:04:05 PM"}) {
    EXPECT_FALSE(us.ReadDateTimeText(bad).has_value()) << bad;
  }
}

#if !defined(_WIN32)
// The process's time zone is Berlin's (an hour east of UTC, with summer
// time) for as long as it lives, then what it was.
class BerlinTime {
 public:
  BerlinTime()
      : previous_(std::getenv("TZ") != nullptr ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt) {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  ~BerlinTime() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  BerlinTime(const BerlinTime&) = delete;
  BerlinTime& operator=(const BerlinTime&) = delete;

 private:
  std::optional<std::string> previous_;
};

// In a zone with summer time, every moment's local text reads back to it,
// also in the hours next to the clock changes; the repeated hour reads back
// to one of its two moments, whose text is the same.
TEST(DateTimeText, ReadsLocalTextsBackAcrossClockChanges) {
  const BerlinTime zone;
  const PatternRegionalSettings local(DateTimePattern("dd.MM.yyyy HH:mm:ss", CalendarNames{}), NumberSigns{},
                                      PatternRegionalSettings::Zone::Local);
  const std::int64_t springForward = 1711846800;  // 2024-03-31 01:00 UTC: 02:00 becomes 03:00
  const std::int64_t fallBack = 1729990800;       // 2024-10-27 01:00 UTC: 03:00 becomes 02:00
  for (const std::int64_t change : {springForward, fallBack}) {
    for (std::int64_t moment = change - 2 * kHour; moment <= change + 2 * kHour; moment += 599) {
      const std::string text = local.DateTimeText(moment);
      const std::optional<std::int64_t> read = local.ReadDateTimeText(text);
      ASSERT_TRUE(read.has_value()) << text;
      EXPECT_EQ(local.DateTimeText(*read), text);
      if (moment < fallBack - kHour || moment >= fallBack + kHour) {
        EXPECT_EQ(*read, moment) << text;
      }
    }
  }
  EXPECT_EQ(local.ReadDateTimeText("31.03.2024 02:30:00"), std::nullopt);  // a time that never was
}
#endif

TEST(IsoTime, ReadsTheFormsItWritesAndRefusesOthers) {
  EXPECT_EQ(IsoUtc(kTime1998), "1998-01-05T15:04:05Z");
  // The basic form names the history's files; a year past four digits, which
  // no file has, is written whole in either form.
  std::vector<std::tuple<std::int64_t, const char*, const char*>> cases = {
      {kTime1998, "1998-01-05T15:04:05Z", "19980105T150405Z"}};
#if !defined(_WIN32)
  // Windows' calendar functions stop at the year 3000.
  const std::int64_t far = FromUtcTime(CivilTime{.year = 12345, .month = 6, .day = 7, .hour = 8, .minute = 9});
  cases.emplace_back(far, "12345-06-07T08:09:00Z", "123450607T080900Z");
#endif
  for (const auto& [moment, extended, basic] : cases) {
    std::string text = "[";
    AppendIsoUtc(text, moment, IsoForm::Basic);
    EXPECT_EQ(text, std::string("[") + basic);
    EXPECT_EQ(IsoUtc(moment), extended);
  }
  EXPECT_EQ(ReadIsoTime("1998-01-05T15:04:05Z"), kTime1998);
  EXPECT_EQ(ReadIsoTime("1998-01-05T16:04:05+01:00"), kTime1998);
  EXPECT_EQ(ReadIsoTime("1998-01-05T10:04:05-05:00"), kTime1998);
  EXPECT_EQ(ReadIsoTime("1998-01-05"), kTime1998 - (15 * 3600 + 4 * 60 + 5));
  // Leap days: every fourth year, but not a century's unless it is a fourth one.
  EXPECT_EQ(ReadIsoTime("2024-02-29"), ReadIsoTime("2024-03-01").value() - kDay);
  EXPECT_EQ(ReadIsoTime("2000-02-29T12:00:00Z"), ReadIsoTime("2000-03-01T12:00:00Z").value() - kDay);
  EXPECT_EQ(ReadIsoTime("1998-12-31"), ReadIsoTime("1999-01-01").value() - kDay);
  for (const char* bad :
       {"", "1998-1-5", "1998-13-05", "1998-01-05T15:04Z", "1998-01-05T15:04:05", "yesterday", "1998-00-05",
        "1998-01-00", "1998-01-32", "2026-02-29", "2026-02-30", "2100-02-29", "2026-04-31", "2026-11-31T10:00:00Z"}) {
    EXPECT_FALSE(ReadIsoTime(bad).has_value()) << bad;
  }
}

TEST(ChangesFile, WritesEveryKindAndReadsItBack) {
  TempTree dir;
  const std::string path = dir.Path("changes.jsonl");
  const FixedUsSettings us;
  {
    TextWriter out(path);
    SystemFileSystem fs;
    ChangesWriter writer(Native("/srv/data"), us, fs, dir.Path("changes.tmp"));
    writer.AddOutput(out);
    const std::string stamp98 = us.DateTimeText(kTime1998) + "  ";
    const std::string stamp01 = us.DateTimeText(kTime2001);
    writer.Changed({ChangeKind::Added, "c:\\a\\", "new\xff.txt", 0, 300, {}, stamp01, kTime2001});
    writer.Changed({ChangeKind::Deleted, "c:\\a\\b\\", "gone \"q\".txt", 1000, 0, stamp98, {}, {}});
    writer.Changed({ChangeKind::Grew, "c:\\", "big", 10, 50, stamp98, stamp01, kTime2001});
    writer.Changed({ChangeKind::Shrunk, "c:\\x?y\\", "s", 50, 10, stamp98, stamp98, kTime1998});
    writer.Changed({ChangeKind::Retimed, "c:\\", "t", 7, 7, "not a time", stamp01, kTime2001});
    RunSummary summary;
    summary.drive = "c:";
    summary.root = "/srv/data";
    summary.kind = RunKind::Update;
    summary.snapshotBefore = kTime1998;
    summary.snapshotAfter = kTime2001;
    summary.started = kTime2001 - 3;
    summary.durationSeconds = 2.5;
    writer.Finish(summary);
    out.Close();
  }

  std::optional<RunSummary> summary;
  const std::vector<ChangeRecord> records = ReadAll(path, &summary);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].kind, ChangeKind::Added);
  EXPECT_EQ(records[0].name, "new\xef\xbf\xbd.txt");  // a name that is not UTF-8 keeps its readable part
  EXPECT_EQ(records[0].newSize, 300);
  EXPECT_EQ(records[0].newTime, "2/3/01 4:05:06 AM");
  EXPECT_EQ(records[0].newEpoch, kTime2001);
  EXPECT_FALSE(records[0].oldEpoch.has_value());
  EXPECT_EQ(records[1].path, Native("/srv/data/a/b/gone \"q\".txt"));
  EXPECT_EQ(records[1].oldTime, "1/5/98 3:04:05 PM");  // without the record's blanks
  EXPECT_EQ(records[1].oldEpoch, kTime1998);
  EXPECT_EQ(records[1].NetBytes(), -1000);
  EXPECT_EQ(records[2].path, Native("/srv/data/big"));
  EXPECT_EQ(records[2].NetBytes(), 40);
  EXPECT_EQ(records[3].path, "");  // the substitute character may stand for anything
  EXPECT_EQ(records[4].oldTime, "not a time");
  EXPECT_FALSE(records[4].oldEpoch.has_value());

  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->drive, "c:");
  EXPECT_EQ(summary->snapshotBefore, kTime1998);
  EXPECT_EQ(summary->snapshotAfter, kTime2001);
  EXPECT_EQ(summary->started, kTime2001 - 3);
  EXPECT_DOUBLE_EQ(summary->durationSeconds, 2.5);
  EXPECT_EQ(summary->addedBytes, 300);
  EXPECT_EQ(summary->deletedBytes, 1000);
  EXPECT_EQ(summary->changedBytes, 0);  // +40 and -40
  EXPECT_EQ(summary->netBytes, -700);
  EXPECT_EQ(summary->ChangedFiles(), 3);

  const std::optional<RunSummary> tail = ReadSummary(path);
  ASSERT_TRUE(tail.has_value());
  EXPECT_EQ(tail->netBytes, -700);
  EXPECT_EQ(tail->kind, RunKind::Update);
}

TEST(ChangesFile, SkipsForeignLinesAndReadsAFileWithoutSummary) {
  TempTree dir;
  const std::string path = dir.Path("c.jsonl");
  test::WriteFileBytes(path,
                       "{\"kind\":\"added\",\"folder\":\"c:\\\\\",\"name\":\"a\",\"new_size\":5}\n"
                       "not json\n{\"kind\":\"copied\"}\n[1,2]\n\n"
                       "{\"kind\":\"deleted\",\"folder\":\"c:\\\\d\\\\\",\"name\":\"b\",\"old_size\":2}");
  std::optional<RunSummary> summary;
  const std::vector<ChangeRecord> records = ReadAll(path, &summary);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].folder, "c:\\d\\");
  EXPECT_FALSE(summary.has_value());
  EXPECT_FALSE(ReadSummary(path).has_value());
  EXPECT_THROW(ReadAll(dir.Path("absent.jsonl")), SystemError);
  // A folder (or a FIFO, a device) is refused at once, never waited on.
  dir.Folder("folder.jsonl");
  EXPECT_THROW(ReadAll(dir.Path("folder.jsonl")), SystemError);
  EXPECT_THROW(ReadSummary(dir.Path("folder.jsonl")), SystemError);
#if !defined(_WIN32)
  ASSERT_EQ(mkfifo(dir.Path("fifo.jsonl").c_str(), 0600), 0);
  EXPECT_THROW(ReadAll(dir.Path("fifo.jsonl")), SystemError);
#endif
}

// Sums read the writer's own lines without the full parser: they must agree
// with it on every line, however the names are made.
TEST(ChangesFile, ReadingForSumsAgreesWithTheFullParser) {
  TempTree dir;
  const std::string path = dir.Path("sums.jsonl");
  const FixedUsSettings us;
  {
    TextWriter out(path);
    SystemFileSystem fs;
    ChangesWriter writer("/r", us, fs, dir.Path("changes.tmp"));
    writer.AddOutput(out);
    const char* folders[] = {"c:\\",          "c:\\a \"q\"\\",     "c:\\esc\x1b\\", "c:\\\xc3\xa9t\xc3\xa9\\",
                             "c:\\bad\xff\\", "c:\\old_size\":9\\"};
    const char* names[] = {"n", "\"old_size\":7", "new_size\":1,", "\\"};
    int i = 0;
    for (const char* folder : folders) {
      for (const char* name : names) {
        const auto kind = static_cast<ChangeKind>(i % 5);
        writer.Changed({kind,
                        folder,
                        name,
                        kind == ChangeKind::Added ? 0 : 100 + i,
                        kind == ChangeKind::Deleted ? 0 : 50 + 3 * i,
                        "x",
                        "y",
                        {}});
        ++i;
      }
    }
    // A file moved from each folder to the next: its old folder is read too.
    for (std::size_t k = 0; k < std::size(folders); ++k) {
      const std::string name = "moved " + std::string(names[k % std::size(names)]);
      writer.Changed({ChangeKind::Deleted, folders[k], name, 700 + static_cast<int>(k), 0, "z", {}, {}});
      writer.Changed(
          {ChangeKind::Added, folders[(k + 1) % std::size(folders)], name, 0, 700 + static_cast<int>(k), {}, "z", {}});
    }
    writer.Finish(RunSummary{});
    out.Close();
  }
  // Lines of another layout are read too.
  test::WriteFileBytes(path, test::ReadFileBytes(path) +
                                 "{\"folder\":\"c:\\\\z\\\\\",\"new_size\":5,\"kind\":\"added\"}\n"
                                 "{\"kind\":\"deleted\",\"folder\":\"c:\\\\u\\u00e9\\\\\",\"old_size\":2}\n"
                                 "{\"kind\":\"moved\",\"folder\":\"c:\\\\m\\\\\",\"old_size\":3,\"new_size\":3,"
                                 "\"old_folder\":\"c:\\\\n\\\\\"}\n");
  std::vector<ChangeRecord> full = ReadAll(path);
  std::vector<ChangeRecord> sums;
  ASSERT_TRUE(ReadChangeSizes(path, [&sums](const ChangeRecord& r) { sums.push_back(r); }).has_value());
  ASSERT_EQ(full.size(), 33u);
  ASSERT_EQ(sums.size(), full.size());
  for (size_t k = 0; k < full.size(); ++k) {
    EXPECT_EQ(sums[k].kind, full[k].kind) << k;
    EXPECT_EQ(sums[k].folder, full[k].folder) << k;
    EXPECT_EQ(sums[k].oldFolder, full[k].oldFolder) << k;
    EXPECT_EQ(sums[k].oldSize, full[k].oldSize) << k;
    EXPECT_EQ(sums[k].newSize, full[k].newSize) << k;
  }
  EXPECT_EQ(std::count_if(full.begin(), full.end(), [](const ChangeRecord& r) { return r.kind == ChangeKind::Moved; }),
            7);
  EXPECT_EQ(full[24].oldFolder, "c:\\");
  EXPECT_EQ(full[24].folder, "c:\\a \"q\"\\");
  EXPECT_EQ(full[30].folder, "c:\\z\\");
  EXPECT_EQ(full[31].folder, "c:\\u\xc3\xa9\\");
  EXPECT_EQ(full[32].oldFolder, "c:\\n\\");
}

// One change as the merge notes it: an added file's size and time are what
// it has now, a deleted one's what it had.
struct Noted {
  ChangeKind kind;
  std::string folder;
  std::string name;
  std::int64_t size;
  std::string stamp;
};

// Writes the changes through a writer whose spill file lies in `dir`, and
// reads them back as "kind folder name", a moved file as "moved folder<old
// folder name".
std::vector<std::string> WrittenAndRead(const TempTree& dir, const std::vector<Noted>& notes, RunSummary& summary) {
  const std::string path = dir.Path("moves.jsonl");
  {
    const FixedUsSettings us;
    SystemFileSystem fs;
    TextWriter out(path);
    ChangesWriter writer("/r", us, fs, dir.Path("changes.tmp"));
    writer.AddOutput(out);
    for (const Noted& n : notes) {
      ChangeNote note{n.kind, n.folder, n.name, 0, 0, {}, {}, {}};
      if (n.kind != ChangeKind::Added) {
        note.oldSize = n.size;
        note.oldStamp = n.stamp;
      }
      if (n.kind != ChangeKind::Deleted) {
        note.newSize = n.size + (n.kind == ChangeKind::Grew ? 1 : 0);
        note.newStamp = n.stamp;
      }
      writer.Changed(note);
    }
    writer.Finish(RunSummary{});
    out.Close();
  }
  std::optional<RunSummary> read;
  std::vector<std::string> lines;
  for (const ChangeRecord& r : ReadAll(path, &read)) {
    lines.push_back(std::string(KindName(r.kind)) + " " + r.folder + (r.oldFolder.empty() ? "" : "<" + r.oldFolder) +
                    " " + r.name);
  }
  summary = read.value_or(RunSummary{});
  return lines;
}

// A deleted and an added file pair only on the same name (byte for byte),
// size and recorded time (letter case aside, as the merge compares times);
// the moved line stands where the later of the two was found, and among
// several candidates the first deleted pairs with the first added.
TEST(ChangesFile, MovesPairByNameSizeAndTimeInTheRunsOrder) {
  const std::string t1 = "1/5/98 3:04:05 PM   ";
  const std::string t2 = "1/5/98 3:04:06 PM   ";
  const auto D = [](std::string folder, std::string name, std::int64_t size, std::string stamp) {
    return Noted{ChangeKind::Deleted, std::move(folder), std::move(name), size, std::move(stamp)};
  };
  const auto A = [](std::string folder, std::string name, std::int64_t size, std::string stamp) {
    return Noted{ChangeKind::Added, std::move(folder), std::move(name), size, std::move(stamp)};
  };
  struct Case {
    const char* what;
    std::vector<Noted> notes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"deleted, then added", {D("c:\\a\\", "f", 10, t1), A("c:\\b\\", "f", 10, t1)}, {"moved c:\\b\\<c:\\a\\ f"}},
      {"added, then other changes, then deleted",
       {A("c:\\b\\", "f", 10, t1), Noted{ChangeKind::Grew, "c:\\x\\", "g", 5, t1}, D("c:\\a\\", "f", 10, t1)},
       {"grew c:\\x\\ g", "moved c:\\b\\<c:\\a\\ f"}},
      {"another size",
       {D("c:\\a\\", "f", 10, t1), A("c:\\b\\", "f", 11, t1)},
       {"deleted c:\\a\\ f", "added c:\\b\\ f"}},
      {"another time",
       {D("c:\\a\\", "f", 10, t1), A("c:\\b\\", "f", 10, t2)},
       {"deleted c:\\a\\ f", "added c:\\b\\ f"}},
      {"the time in other letter case",
       {D("c:\\a\\", "f", 10, "1/5/98 3:04:05 pm   "), A("c:\\b\\", "f", 10, t1)},
       {"moved c:\\b\\<c:\\a\\ f"}},
      {"the name in other letter case",
       {D("c:\\a\\", "F", 10, t1), A("c:\\b\\", "f", 10, t1)},
       {"deleted c:\\a\\ F", "added c:\\b\\ f"}},
      {"two of each and one more added",
       {D("c:\\a\\", "f", 10, t1), D("c:\\c\\", "f", 10, t1), A("c:\\b\\", "f", 10, t1), A("c:\\d\\", "f", 10, t1),
        A("c:\\e\\", "f", 10, t1)},
       {"moved c:\\b\\<c:\\a\\ f", "moved c:\\d\\<c:\\c\\ f", "added c:\\e\\ f"}},
      {"added and deleted by turns",
       {A("c:\\b\\", "f", 10, t1), D("c:\\a\\", "f", 10, t1), A("c:\\d\\", "f", 10, t1), D("c:\\c\\", "f", 10, t1)},
       {"moved c:\\b\\<c:\\a\\ f", "moved c:\\d\\<c:\\c\\ f"}},
      // Times that differ only in the letters k and s look alike to the
      // pairing's first look (the Kelvin sign and the long s fold to them);
      // they never pair, alone (both written where the later stands) or
      // among others.
      {"times alike but for k and s",
       {D("c:\\a\\", "f", 10, "1 k"), Noted{ChangeKind::Grew, "c:\\x\\", "g", 5, t1}, A("c:\\b\\", "f", 10, "1 s")},
       {"grew c:\\x\\ g", "deleted c:\\a\\ f", "added c:\\b\\ f"}},
      {"times alike but for k and s, among others",
       {D("c:\\a\\", "f", 10, "1 k"), D("c:\\c\\", "f", 10, "1 s"), A("c:\\b\\", "f", 10, "1 s")},
       {"deleted c:\\a\\ f", "moved c:\\b\\<c:\\c\\ f"}},
  };
  for (const Case& c : cases) {
    const TempTree dir;
    RunSummary summary;
    EXPECT_EQ(WrittenAndRead(dir, c.notes, summary), c.lines) << c.what;
    const auto count = [&c](std::string_view kind) {
      return std::count_if(c.lines.begin(), c.lines.end(),
                           [kind](const std::string& l) { return l.starts_with(kind); });
    };
    EXPECT_EQ(summary.movedFiles, count("moved ")) << c.what;
    // The report's figures: a moved file is added and deleted there.
    EXPECT_EQ(summary.addedFiles, count("moved ") + count("added ")) << c.what;
    EXPECT_EQ(summary.deletedFiles, count("moved ") + count("deleted ")) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("changes.tmp"))) << c.what;
  }
}

ChangeRecord Change(ChangeKind kind, std::string folder, std::int64_t oldSize, std::int64_t newSize) {
  ChangeRecord r;
  r.kind = kind;
  r.folder = std::move(folder);
  r.name = "f";
  r.oldSize = oldSize;
  r.newSize = newSize;
  return r;
}

TEST(GrowthTree, EachFolderSumsEverythingBelowIt) {
  GrowthTree tree;
  tree.Add(Change(ChangeKind::Added, "c:\\usr\\lib\\", 0, 1000));
  tree.Add(Change(ChangeKind::Grew, "c:\\usr\\lib\\x\\", 100, 600));
  tree.Add(Change(ChangeKind::Deleted, "c:\\old\\deep\\", 3000, 0));
  tree.Add(Change(ChangeKind::Deleted, "c:\\old\\", 50, 0));
  tree.Add(Change(ChangeKind::Shrunk, "c:\\usr\\", 400, 100));
  tree.Add(Change(ChangeKind::Retimed, "c:\\", 5, 5));

  const auto figures = [&tree](const char* folder) {
    const int node = tree.Find(folder);
    EXPECT_GE(node, 0) << folder;
    return node < 0 ? GrowthFigures{} : tree.Nodes()[static_cast<size_t>(node)].figures;
  };
  EXPECT_EQ(figures("c:\\usr\\lib\\").NetBytes(), 1500);
  EXPECT_EQ(figures("c:\\usr\\").NetBytes(), 1200);
  EXPECT_EQ(figures("c:\\usr\\").grewBytes, 1500);
  EXPECT_EQ(figures("c:\\usr\\").shrankBytes, 300);
  EXPECT_EQ(figures("c:\\old\\").NetBytes(), -3050);
  EXPECT_EQ(figures("c:\\old\\").filesDeleted, 2);
  EXPECT_EQ(tree.Root().name, "c:");
  EXPECT_EQ(tree.Root().figures.NetBytes(), 1200 - 3050);
  EXPECT_EQ(tree.Root().figures.NetFiles(), 1 - 2);
  EXPECT_EQ(tree.Root().figures.filesChanged, 3);
  EXPECT_EQ(tree.Nodes()[static_cast<size_t>(tree.Find("c:\\usr\\lib\\x\\"))].depth, 3);

  // The largest absolute change first: the deleted folder before the grown one.
  const std::vector<int> top = tree.SortedChildren(0);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(tree.Nodes()[static_cast<size_t>(top[0])].name, "old");
  EXPECT_EQ(tree.Nodes()[static_cast<size_t>(top[1])].name, "usr");
}

TEST(GrowthPeriod, ReadsSpansDatesAndTimes) {
  const std::int64_t now = kTime2001;
  EXPECT_EQ(ParseSince("7d", now), now - 7 * kDay);
  EXPECT_EQ(ParseSince("12h", now), now - 12 * kHour);
  EXPECT_EQ(ParseSince("2w", now), now - 14 * kDay);
  EXPECT_EQ(ParseSince("1998-01-05T15:04:05Z", now), kTime1998);
  const std::optional<std::int64_t> day = ParseSince("2001-02-03", now);
  ASSERT_TRUE(day.has_value());
  EXPECT_EQ(ToLocalTime(*day).hour, 0);
  EXPECT_EQ(ToLocalTime(*day).day, 3);
  // A time that names no zone is the user's local time, as a date is.
  for (const char* local : {"2026-12-01T10:00:00", "2026-12-01 10:00:00"}) {
    const std::optional<std::int64_t> at = ParseSince(local, now);
    ASSERT_TRUE(at.has_value()) << local;
    const CivilTime t = ToLocalTime(*at);
    EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
              std::vector<int>({2026, 12, 1, 10, 0, 0}))
        << local;
  }
  EXPECT_EQ(ParseSince("2024-02-29", now), FromLocalTime(CivilTime{2024, 2, 29}));
  for (const char* bad : {"", "d", "7", "-7d", "7y", "1234567d", "2001-02-30x", "2026-02-30", "2026-02-29",
                          "2026-02-30T10:00:00", "2026-12-01T10:00", "2026-12-01T25:00:00"}) {
    EXPECT_FALSE(ParseSince(bad, now).has_value()) << bad;
  }
}

#if !defined(_WIN32)
// In a zone an hour east of UTC, ten o'clock without a zone is nine UTC.
TEST(GrowthPeriod, ATimeWithoutAZoneIsTakenInTheUsersZone) {
  const BerlinTime zone;
  EXPECT_EQ(ParseSince("2026-12-01T10:00:00", kTime2001), ReadIsoTime("2026-12-01T09:00:00Z"));
  EXPECT_EQ(ParseSince("2026-07-01T10:00:00", kTime2001), ReadIsoTime("2026-07-01T08:00:00Z"));  // summer time
  EXPECT_EQ(ParseSince("2026-12-01T10:00:00Z", kTime2001), ReadIsoTime("2026-12-01T10:00:00Z"));
}
#endif

TEST(History, NamesRunsByTimeAndPrunesTheOldestFirst) {
  TempTree home;
  const std::string homePath = home.Root() + "/";
  SystemFileSystem fs;
  HistoryStore history(fs, homePath, 'C');
  EXPECT_TRUE(history.Runs().empty());
  history.BeginRun();
  const std::string folder = history.Folder();
  EXPECT_EQ(folder, HistoryFolder(homePath, 'c'));
  EXPECT_EQ(HistoryFileName(kTime1998), "19980105T150405Z.jsonl");
  EXPECT_EQ(HistoryFileName(kTime1998, 3), "19980105T150405Z-3.jsonl");
  EXPECT_EQ(HistoryFileTime("19980105T150405Z-2.jsonl"), kTime1998);
  for (const char* other : {"last.jsonl", "19980105T150405Z.json", "19980105T150405Z-.jsonl", "x9980105T150405Z.jsonl",
                            "19980105T150405Z-1.jsonl", "19981305T150405Z.jsonl"}) {
    EXPECT_FALSE(HistoryFileTime(other).has_value()) << other;
  }

  for (int i = 0; i < 5; ++i) {
    test::WriteFileBytes(folder + HistoryFileName(kTime1998 + i * kDay), std::string(100, 'x'));
  }
  // Runs of one second sort by their number, -10 after -9.
  test::WriteFileBytes(folder + "19980105T150405Z-10.jsonl", std::string(100, 'y'));
  test::WriteFileBytes(folder + "19980105T150405Z-9.jsonl", std::string(100, 'y'));
  test::WriteFileBytes(folder + "last.jsonl", "z");
  std::vector<HistoryRun> runs = history.Runs();
  ASSERT_EQ(runs.size(), 7u);
  EXPECT_EQ(std::filesystem::path(runs[1].path).filename(), "19980105T150405Z-9.jsonl");
  EXPECT_EQ(std::filesystem::path(runs[2].path).filename(), "19980105T150405Z-10.jsonl");
  EXPECT_EQ(runs[6].time, kTime1998 + 4 * kDay);
  EXPECT_EQ(history.RunsSince(kTime1998 + 3 * kDay).size(), 2u);

  history.Prune(4, 1 << 20);  // by count
  runs = history.Runs();
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].time, kTime1998 + 86400);
  history.Prune(100, 250);  // by size
  EXPECT_EQ(history.Runs().size(), 2u);
  history.Prune(100, 10);  // the newest run always stays
  runs = history.Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].time, kTime1998 + 4 * kDay);
  EXPECT_TRUE(std::filesystem::exists(folder + "last.jsonl"));
}

TEST(History, AutomaticReportsAreNamedByLocalTimeAndTheOldestGo) {
  TempTree home;
  const std::string homePath = home.Root() + "/";
  SystemFileSystem fs;
  const CivilTime t = ToLocalTime(kTime2001);
  char expected[40];
  std::snprintf(expected, sizeof expected, "c-%04d-%02d-%02d-%02d%02d%02d.rpt", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  const std::string first = MakeAutomaticReport(fs, homePath, 'C', kTime2001, 3);
  EXPECT_EQ(std::filesystem::path(first).filename(), expected);
  EXPECT_TRUE(std::filesystem::is_regular_file(first));
  const std::string second = MakeAutomaticReport(fs, homePath, 'c', kTime2001, 3);  // the same second
  EXPECT_EQ(std::filesystem::path(second).filename().string(), std::string(expected, 19) + "-2.rpt");
  const std::string third = MakeAutomaticReport(fs, homePath, 'c', kTime2001, 3);
  EXPECT_EQ(std::filesystem::path(third).filename().string(), std::string(expected, 19) + "-3.rpt");
  test::WriteFileBytes(home.Path("reports/d-2001-01-01-000000.rpt"), "another drive");
  // The oldest go by the time of their names, the runs of one second in
  // their order: the first of them goes first, "-2" and "-3" after it.
  std::vector<std::string> names;
  names.reserve(2);
  for (int day = 0; day < 2; ++day) {
    names.push_back(std::filesystem::path(MakeAutomaticReport(fs, homePath, 'c', kTime2001 + (day + 1) * kDay, 3))
                        .filename()
                        .string());
  }
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(home.Path("reports"))) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  const std::vector<std::string> kept = {std::string(expected, 19) + "-3.rpt", names[0], names[1],
                                         "d-2001-01-01-000000.rpt"};
  std::vector<std::string> want = kept;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);
}

// Init, then three updates with known changes: each committed run leaves its
// changes in the history, and the figures add up across runs.
TEST(UpdateRunChanges, EveryCommittedRunKeepsItsChangesInTheHistory) {
  RunHarness h;
  h.tree.File("keep/a.txt", 100, kTime1998);
  h.tree.File("keep/b.txt", 200, kTime1998);
  h.tree.File("old/deep/c.txt", 5000, kTime1998);
  h.tree.File("old/d.txt", 10, kTime1998);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_TRUE(ListHistory(h.dataFolder(), 'c').empty());

  // 1: a file added, one grown and re-dated.
  h.tree.File("new/e.txt", 700, kTime2001);
  h.tree.File("keep/a.txt", 150, kTime2001);
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  // 2: a folder deleted whole.
  h.tree.Remove("old");
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  // 3 (View Info Only): a file shrunk; nothing is committed, so no history.
  h.tree.File("keep/b.txt", 50, kTime1998);
  const std::string userChanges = h.home.Path("mine.jsonl");
  ScanRequest request = h.UpdateRequest(true);
  request.changes = ChangesToFile(userChanges);
  h.state.StartScan();
  ScanRun infoOnly(h.Services(), request);
  ASSERT_EQ(infoOnly.Execute(), RunOutcome::Finished);

  const std::vector<HistoryRun> runs = ListHistory(h.dataFolder(), 'c');
  ASSERT_EQ(runs.size(), 2u);
  std::optional<RunSummary> first, second, info;
  const std::vector<ChangeRecord> one = ReadAll(runs[0].path, &first);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0].kind, ChangeKind::Added);  // the walk's descending order: "new" before "keep"
  EXPECT_EQ(one[0].name, "e.txt");
  EXPECT_EQ(one[0].path, h.tree.Root() + Native("/new/e.txt"));
  EXPECT_EQ(one[0].newEpoch, kTime2001);
  EXPECT_EQ(one[1].kind, ChangeKind::Grew);
  EXPECT_EQ(one[1].oldTime, "1/5/98 3:04:05 PM");
  EXPECT_EQ(one[1].oldEpoch, kTime1998);
  EXPECT_EQ(one[1].newEpoch, kTime2001);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->netBytes, 750);
  EXPECT_EQ(first->kind, RunKind::Update);
  EXPECT_TRUE(first->complete);
  EXPECT_TRUE(first->snapshotAfter.has_value());

  const std::vector<ChangeRecord> two = ReadAll(runs[1].path, &second);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(second->deletedFiles, 2);
  EXPECT_EQ(second->netBytes, -5010);

  // The last run, View Info Only, is in last.jsonl and in the user's file alike.
  const std::string last = HistoryFolder(h.dataFolder(), 'c') + std::string(kLastRunFileName);
  EXPECT_EQ(infoOnly.ChangesFile(), last);
  EXPECT_EQ(test::ReadFileBytes(last), test::ReadFileBytes(userChanges));
  const std::vector<ChangeRecord> three = ReadAll(last, &info);
  ASSERT_EQ(three.size(), 1u);
  EXPECT_EQ(three[0].kind, ChangeKind::Shrunk);
  EXPECT_EQ(info->kind, RunKind::InfoOnly);
  EXPECT_FALSE(info->snapshotAfter.has_value());

  // Both periods: each folder's figure includes its subfolders, the deleted
  // folder is negative, and the runs add up.
  GrowthTree tree;
  for (const HistoryRun& run : runs) tree.AddFile(run.path);
  EXPECT_EQ(tree.Root().figures.NetBytes(), 750 - 5010);
  EXPECT_EQ(tree.Nodes()[static_cast<size_t>(tree.Find("c:\\old\\"))].figures.NetBytes(), -5010);
  EXPECT_EQ(tree.Nodes()[static_cast<size_t>(tree.Find("c:\\keep\\"))].figures.NetBytes(), 50);

#if !defined(_WIN32)
  EXPECT_EQ(std::filesystem::status(runs[0].path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
  EXPECT_FALSE(std::filesystem::exists(HistoryFolder(h.dataFolder(), 'c') + "last.part"));
}

// A file moved to another folder: the report and the preview keep its
// Deleted and Added lines and their totals; the changes file holds one moved
// line, whose growth is what those two lines gave: the bytes leave one folder
// and arrive in the other.
TEST(UpdateRunChanges, AMovedFileIsOneChangeWhileTheReportKeepsItsTwoLines) {
  RunHarness h;
  h.tree.File("a/f.txt", 1536, kTime1998);
  h.tree.File("a/keep.txt", 5, kTime1998);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  h.tree.Remove("a/f.txt");
  h.tree.File("b/f.txt", 1536, kTime1998);
  ScanRequest request = h.UpdateRequest();
  const std::string mine = h.home.Path("mine.jsonl");
  request.changes = ChangesToFile(mine);
  h.state.StartScan();
  ASSERT_EQ(ScanRun(h.Services(), request).Execute(), RunOutcome::Finished);

  const std::string report = h.Report();
  for (const char* line : {"In c:\\a\\\r\n.   Deleted f.txt (1.5K)\r\n", "In c:\\b\\\r\n.   Added f.txt (1.5K)\r\n",
                           "Total of Files Added = 1.50K\r\n", "Total of Files Deleted = 1.50K\r\n"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line << report;
  }
  std::vector<std::string> preview;
  for (const auto& line : h.host.preview) preview.push_back(line.text);
  for (const char* line : {"     Deleted f.txt (1.5K)", "     Added f.txt (1.5K)"}) {
    EXPECT_NE(std::find(preview.begin(), preview.end(), line), preview.end()) << line;
  }

  std::optional<RunSummary> summary;
  const std::vector<ChangeRecord> changes = ReadAll(mine, &summary);
  ASSERT_EQ(changes.size(), 1u);
  const ChangeRecord& moved = changes[0];
  EXPECT_EQ(moved.kind, ChangeKind::Moved);
  EXPECT_EQ(moved.name, "f.txt");
  EXPECT_EQ(moved.folder, "c:\\b\\");
  EXPECT_EQ(moved.oldFolder, "c:\\a\\");
  EXPECT_EQ(moved.path, h.tree.Root() + Native("/b/f.txt"));
  EXPECT_EQ(moved.oldPath, h.tree.Root() + Native("/a/f.txt"));
  EXPECT_EQ(moved.oldSize, 1536);
  EXPECT_EQ(moved.newSize, 1536);
  EXPECT_EQ(moved.oldEpoch, kTime1998);
  EXPECT_EQ(moved.newEpoch, kTime1998);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(std::vector<std::int64_t>({summary->addedFiles, summary->deletedFiles, summary->movedFiles,
                                       summary->addedBytes, summary->deletedBytes, summary->netBytes}),
            std::vector<std::int64_t>({1, 1, 1, 1536, 1536, 0}));
  // The history's copy is the user's, and the spill file is gone.
  EXPECT_EQ(test::ReadFileBytes(HistoryFolder(h.dataFolder(), 'c') + std::string(kLastRunFileName)),
            test::ReadFileBytes(mine));
  EXPECT_FALSE(std::filesystem::exists(h.home.Path(kChangesSpillName)));

  GrowthTree fromMove;
  fromMove.AddFile(mine);
  GrowthTree fromTwoLines;
  fromTwoLines.Add(Change(ChangeKind::Deleted, "c:\\a\\", 1536, 0));
  fromTwoLines.Add(Change(ChangeKind::Added, "c:\\b\\", 0, 1536));
  ASSERT_EQ(fromMove.Nodes().size(), fromTwoLines.Nodes().size());
  for (const GrowthTree::Node& node : fromTwoLines.Nodes()) {
    const int there = node.parent < 0 ? 0 : fromMove.Find(node.folder);
    ASSERT_GE(there, 0) << node.folder;
    const GrowthFigures& a = fromMove.Nodes()[static_cast<std::size_t>(there)].figures;
    EXPECT_EQ(std::vector<std::int64_t>({a.grewBytes, a.shrankBytes, a.filesAdded, a.filesDeleted, a.filesChanged}),
              std::vector<std::int64_t>({node.figures.grewBytes, node.figures.shrankBytes, node.figures.filesAdded,
                                         node.figures.filesDeleted, node.figures.filesChanged}))
        << node.folder;
  }
  EXPECT_EQ(fromMove.Nodes()[static_cast<std::size_t>(fromMove.Find("c:\\a\\"))].figures.NetBytes(), -1536);

  // On the disk the folders' own lines give the bytes; the move adds its
  // file counts alone.
  std::map<std::string, std::int64_t> diskNet;
  ReadChangeSizes(
      mine, [](const ChangeRecord&) {}, [&diskNet](const DiskChange& c) { diskNet[c.folder] = c.NetBytes(); });
  ASSERT_EQ(diskNet.size(), 2u);
  GrowthTree onDisk(GrowthMeasure::Disk);
  onDisk.AddFile(mine);
  for (const auto& [folder, net] : diskNet) {
    const GrowthFigures& f = onDisk.Nodes()[static_cast<std::size_t>(onDisk.Find(folder))].figures;
    EXPECT_EQ(f.NetBytes(), net) << folder;
    EXPECT_EQ(f.filesAdded + f.filesDeleted, 1) << folder;
  }
}

TEST(UpdateRunChanges, WithoutHistoryOnlyTheUsersFileIsWritten) {
  RunHarness h;
  h.tree.File("a", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  h.tree.File("b", 2);
  ScanRequest request = h.UpdateRequest();
  request.keepHistory = false;
  const std::string mine = h.home.Path("mine.jsonl");
  request.changes = ChangesToFile(mine);
  h.state.StartScan();
  ASSERT_EQ(ScanRun(h.Services(), request).Execute(), RunOutcome::Finished);
  EXPECT_FALSE(std::filesystem::exists(h.home.Path("history")));
  ASSERT_EQ(ReadAll(mine).size(), 1u);
  EXPECT_EQ(ReadSummary(mine)->addedBytes, 2);
}

// A folder whose opening fails as a failing disk's does.
class FailingFolder final : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::unique_ptr<OpenFolder> Open(OpenFolder* parent, const std::string& native) override {
    if (native == "a") throw SystemError(std::errc::io_error, "a: Input/output error");
    return real_.Open(parent, native);
  }
};

// A run that fails half way leaves in the user's file the changes it found
// before, with no summary, and no history.
TEST(UpdateRunChanges, AFailedRunLeavesTheChangesItFoundWithoutASummary) {
  RunHarness h;
  h.tree.File("a/old.txt", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  h.tree.File("z/new.txt", 2);  // the walk comes to z before a
  FailingFolder failing(h.systemFs);
  h.fs = &failing;
  ScanRequest request = h.UpdateRequest();
  const std::string mine = h.home.Path("mine.jsonl");
  request.changes = ChangesToFile(mine);
  h.state.StartScan();
  EXPECT_THROW(ScanRun(h.Services(), request).Execute(), SystemError);
  std::optional<RunSummary> summary;
  const std::vector<ChangeRecord> found = ReadAll(mine, &summary);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].folder + found[0].name, "c:\\z\\new.txt");
  EXPECT_FALSE(summary.has_value());
  EXPECT_TRUE(ListHistory(h.dataFolder(), 'c').empty());
  EXPECT_FALSE(std::filesystem::exists(h.home.Path(kChangesSpillName)));
}

TEST(UpdateRunChanges, AStoppedRunKeepsNoHistory) {
  RunHarness h;
  for (int i = 0; i < 400; ++i) h.tree.File("f" + std::to_string(i), i);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  for (int i = 0; i < 400; ++i) h.tree.File("f" + std::to_string(i), i + 1);
  h.ClearDisplay();
  h.host.cancelAtPause = 3;  // the root, then two pauses of 151 files
  ScanRequest request = h.UpdateRequest();
  const std::string mine = h.home.Path("mine.jsonl");
  request.changes = ChangesToFile(mine);
  h.state.StartScan();
  ASSERT_EQ(ScanRun(h.Services(), request).Execute(), RunOutcome::Cancelled);
  EXPECT_TRUE(ListHistory(h.dataFolder(), 'c').empty());
  EXPECT_FALSE(std::filesystem::exists(HistoryFolder(h.dataFolder(), 'c') + "last.part"));
  // The user's own file says the run did not finish.
  const std::optional<RunSummary> summary = ReadSummary(mine);
  ASSERT_TRUE(summary.has_value());
  EXPECT_FALSE(summary->complete);
  EXPECT_FALSE(std::filesystem::exists(h.home.Path(kChangesSpillName)));
}

}  // namespace
}  // namespace quarro
