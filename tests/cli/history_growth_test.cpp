// quarro-cli history and growth, end to end: the real program's init and
// update runs fill a drive's history with known changes, which history and
// growth then show.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "changes/changes_file.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/temp_tree.h"

namespace quarro {
namespace {

using test::CliResult;
using test::RunCli;

class HistoryAndGrowth : public test::CliFixture {
 protected:
  std::string HistoryFile(const std::string& name) const { return home.Path("history/c/" + name); }

  // An update run; its file in the history then takes the name of `time`,
  // so that every time and figure the commands print is known.
  void Update(const std::string& time) {
    const CliResult r = RunCli(Args({"update", "c:", "--report", home.Path("r.rpt")}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::filesystem::path> fresh;
    for (const auto& entry : std::filesystem::directory_iterator(home.Path("history/c"))) {
      const std::string name = entry.path().filename().string();
      if (name != "last.jsonl" && !renamed_.contains(name)) fresh.push_back(entry.path());
    }
    ASSERT_EQ(fresh.size(), 1U);
    const std::string name = time + ".jsonl";
    std::filesystem::rename(fresh.front(), HistoryFile(name));
    renamed_.insert(name);
  }

  // init, then three update runs:
  //   12-01  added a/b/x (3 K) and a/y (1 K)                        net +4 K
  //   12-05  deleted old/ with its z (2 K), a/b/w grew from 1 K to 2 K    net -1 K
  //   12-10  a/y shrank from 1 K to 0.5 K, a/b/v re-dated             net -0.5 K
  void ThreeRuns() {
    drive.File("a/b/w", 1024);
    drive.File("a/b/v", 100);
    drive.File("old/z", 2048);
    const CliResult init = RunCli(Args({"init", "c:"}));
    ASSERT_EQ(init.status, 0) << init.err;
    drive.File("a/b/x", 3072);
    drive.File("a/y", 1024);
    ASSERT_NO_FATAL_FAILURE(Update("20261201T100000Z"));
    std::filesystem::remove_all(drive.Path("old"));
    drive.File("a/b/w", 2048);
    ASSERT_NO_FATAL_FAILURE(Update("20261205T100000Z"));
    drive.File("a/y", 512);
    test::SetModifiedTime(drive.Path("a/b/v"), test::kTime2001);
    ASSERT_NO_FATAL_FAILURE(Update("20261210T100000Z"));
  }

 private:
  std::set<std::string> renamed_;
};

// The lines of the printed tree from the folder column on, the heading left out.
std::vector<std::string> FolderColumn(const std::string& out) {
  std::vector<std::string> column;
  std::istringstream lines(out);
  std::string line;
  std::size_t at = std::string::npos;
  while (std::getline(lines, line)) {
    if (at == std::string::npos) {
      at = line.find("  folder");
      if (at != std::string::npos) at += 2;
    } else {
      column.push_back(line.substr(at));
    }
  }
  return column;
}

TEST_F(HistoryAndGrowth, HistoryListsTheRunsOldestFirst) {
  ASSERT_NO_FATAL_FAILURE(ThreeRuns());
  const CliResult r = RunCli(Args({"history", "c:"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "History of c:, 3 runs, the oldest first\n"
            "run (local time)     added  deleted  moved  changed  net K  net bytes\n"
            "2026-12-01 10:00:00      2        0      0        0  +4.00     +4,096\n"
            "2026-12-05 10:00:00      0        1      0        1  -1.00     -1,024\n"
            "2026-12-10 10:00:00      0        0      0        2  -0.50       -512\n");
}

// The last run alone; a folder's figure holds its subfolders', a folder that
// only changed dates shows no bar.
TEST_F(HistoryAndGrowth, GrowthShowsTheLastRunByFolder) {
  ASSERT_NO_FATAL_FAILURE(ThreeRuns());
  const CliResult r = RunCli(Args({"growth", "c:"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Growth of c: in the last run, 2026-12-10 10:00:00\n"
            "    shrink|grow        net K  added deleted changed  folder\n"
            "----------|            -0.50     +0      -0      ~2  c:\\\n"
            "----------|            -0.50     +0      -0      ~2    a\\\n"
            "          |             0.00     +0      -0      ~1      b\\\n");
}

// --since sums every run from then on: the deleted folder is negative, the
// largest change comes first and draws the longest bar.
TEST_F(HistoryAndGrowth, GrowthSinceADateSumsTheRunsFromThen) {
  ASSERT_NO_FATAL_FAILURE(ThreeRuns());
  const CliResult r = RunCli(Args({"growth", "c:", "--since", "2026-12-02"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Growth of c: in 2 runs since 2026-12-02 00:00:00 (the last 2026-12-10 10:00:00)\n"
            "    shrink|grow        net K  added deleted changed  folder\n"
            "  --------|            -1.50     +0      -1      ~3  c:\\\n"
            "----------|            -2.00     +0      -1      ~0    old\\\n"
            "          |+++         +0.50     +0      -0      ~3    a\\\n"
            "          |+++++       +1.00     +0      -0      ~2      b\\\n");

  const CliResult none = RunCli(Args({"growth", "c:", "--since", "2026-12-11"}));
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, "No run of c: since 2026-12-11 00:00:00.\n");
}

TEST_F(HistoryAndGrowth, DepthAndTopCutTheTree) {
  ASSERT_NO_FATAL_FAILURE(ThreeRuns());
  const std::string all = "2026-12-01";
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> folders;
  };
  const Case cases[] = {
      {{"--since", all}, {"c:\\", "  a\\", "    b\\", "  old\\"}},
      {{"--since", all, "--depth", "0"}, {"c:\\"}},
      {{"--since", all, "--depth", "1"}, {"c:\\", "  a\\", "  old\\"}},
      {{"--since", all, "--top", "1"}, {"c:\\", "  a\\", "    b\\", "  (1 more folder)"}},
      {{"--since", all, "--top", "1", "--depth", "1"}, {"c:\\", "  a\\", "  (1 more folder)"}},
      {{"--file", HistoryFile("20261205T100000Z.jsonl")}, {"c:\\", "  old\\", "  a\\", "    b\\"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> command = {"growth", "c:"};
    command.insert(command.end(), c.options.begin(), c.options.end());
    const CliResult r = RunCli(Args(command));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FolderColumn(r.out), c.folders) << r.out;
  }
}

// Growth in the colour the preview gives a file that grew, shrinking in
// that of a deleted one; --color may follow the command.
TEST_F(HistoryAndGrowth, ColoursGrowthAndShrinkingWhenAsked) {
  ASSERT_NO_FATAL_FAILURE(ThreeRuns());
  const CliResult r = RunCli(Args({"growth", "c:", "--since", "2026-12-02", "--color", "always"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\x1b[38;2;0;128;0m----------\x1b[0m|"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("|\x1b[38;2;128;0;0m+++\x1b[0m"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\x1b[38;2;128;0;0m+0.50\x1b[0m"), std::string::npos) << r.out;
  EXPECT_EQ(RunCli(Args({"growth", "c:", "--since", "2026-12-02"})).out.find('\x1b'), std::string::npos);
}

// The scheduled run's line, its switches after the command: the report
// lands in the data folder's reports, the changes in the history.
TEST_F(HistoryAndGrowth, TheScheduledRunsLineKeepsTheReportAndTheHistory) {
  drive.File("a", 10);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  drive.File("b", 20);
  const CliResult r = RunCli(
      {"--home", home.Root(), "--drive", "c=" + drive.Root(), "update", "c:", "--report", "auto", "--wait", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> reports;
  for (const auto& entry : std::filesystem::directory_iterator(home.Path("reports"))) {
    reports.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(reports.front().rfind("c-", 0), 0U) << reports.front();
  // It lies in the data folder: private like everything there.
  EXPECT_EQ(
      std::filesystem::status(home.Path("reports/" + reports.front())).permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_NE(test::ReadFileBytes(home.Path("reports/" + reports.front())).find("Disk Activity on c:"),
            std::string::npos);
  const CliResult history = RunCli(Args({"history", "c:"}));
  EXPECT_NE(history.out.find("      1        0      0        0  +0.02        +20\n"), std::string::npos) << history.out;
}

// A file moved to another folder: the report keeps its Deleted and Added
// lines; the changes on the standard output are whole JSON Lines with one
// moved line; history counts the move, and growth takes its bytes out of one
// folder and into the other.
TEST_F(HistoryAndGrowth, AMovedFileIsOneChangeAndTwoReportLines) {
  drive.File("a/f.bin", 2048);
  drive.File("k", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  std::filesystem::create_directory(drive.Path("b"));
  std::filesystem::rename(drive.Path("a/f.bin"), drive.Path("b/f.bin"));
  const CliResult r = RunCli(Args({"update", "c:", "--report", home.Path("r.rpt"), "--changes", "-"}));
  ASSERT_EQ(r.status, 0) << r.err;

  const std::string report = test::ReadFileBytes(home.Path("r.rpt"));
  for (const char* line : {".   Deleted f.bin (2.0K)", ".   Added f.bin (2.0K)", "Total of Files Added = 2.00K",
                           "Total of Files Deleted = 2.00K", "Net Change = 0.00K"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line << report;
  }
  const test::TempTree out;
  test::WriteFileBytes(out.Path("changes.jsonl"), r.out);
  std::vector<ChangeRecord> changes;
  const std::optional<RunSummary> summary = ReadChangesFile(
      out.Path("changes.jsonl"), [&changes](const ChangeRecord& c) { changes.push_back(c); });
  // Each line read: the change and the summary, besides the folders' lines
  // of space on the disk.
  std::size_t lines = 0;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines += line.starts_with(R"({"kind":"disk")") ? 0 : 1;
  EXPECT_EQ(lines, 2U) << r.out;
  ASSERT_EQ(changes.size(), 1U) << r.out;
  EXPECT_EQ(changes[0].kind, ChangeKind::Moved);
  EXPECT_EQ(changes[0].oldFolder + changes[0].name + " " + changes[0].folder, "c:\\a\\f.bin c:\\b\\");
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->movedFiles, 1);
  EXPECT_EQ(summary->netBytes, 0);

  const CliResult history = RunCli(Args({"history", "c:"}));
  EXPECT_NE(history.out.find("  moved  "), std::string::npos) << history.out;
  EXPECT_NE(history.out.find("      1        1      1        0   0.00          0\n"), std::string::npos) << history.out;
  const CliResult growth = RunCli(Args({"growth", "c:"}));
  ASSERT_EQ(growth.status, 0) << growth.err;
  EXPECT_EQ(growth.out.substr(growth.out.find('\n') + 1),
            "    shrink|grow        net K  added deleted changed  folder\n"
            "          |             0.00     +1      -1      ~0  c:\\\n"
            "----------|            -2.00     +0      -1      ~0    a\\\n"
            "          |++++++++++  +2.00     +1      -0      ~0    b\\\n");
}

TEST_F(HistoryAndGrowth, WithoutHistoryBothSaySoAndSucceed) {
  for (const char* command : {"history", "growth"}) {
    const CliResult r = RunCli(Args({command, "c:"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "c: has no history yet: every update run that commits adds to it.\n");
  }
}

TEST_F(HistoryAndGrowth, WrongWordsAreUsageErrors) {
  const std::string since =
      "--since takes a span such as 7d, 12h or 2w, a date such as 2026-12-01 or an ISO time, not ";
  const struct {
    std::vector<std::string> command;
    std::string said;  // the first line on stderr, after "quarro-cli: "; empty: not checked
  } cases[] = {
      {{"growth", "c:", "--since", "yesterday"}, since + "yesterday"},
      {{"growth", "c:", "--since", "7x"}, since + "7x"},
      {{"growth", "c:", "--since", "2026-02-30"}, since + "2026-02-30"},  // never rolled over to March
      {{"growth", "c:", "--since", "2025-02-29T10:00:00"}, since + "2025-02-29T10:00:00"},
      {{"growth", "c:", "--depth", "-1"}, ""},
      {{"growth", "c:", "--top", "0"}, ""},
      {{"growth", "c:", "--top", "2x"}, ""},
      {{"growth", "c:", "--since", "7d", "--file", "f.jsonl"}, ""},
      {{"growth", "c:", "--frobnicate"}, "growth has no option --frobnicate"},
      {{"growth", "c:", "--depth"}, ""},
      {{"growth"}, ""},
      {{"growth", "c:", "d:"}, ""},
      {{"history"}, "history takes one drive"},
      {{"history", "c:", "d:"}, "history takes one drive"},
      {{"history", "q:"}, ""},
      {{"history", "l:", "--since", "1d"}, "history has no option --since"},
      {{"history", "--depth", "2", "c:"}, "history has no option --depth"},
      {{"growth", "c:", "--disk", "--from", "postgresql://h/db"},
       "--disk does not go with --from: the server keeps the files' sizes alone"},
  };
  for (const auto& c : cases) {
    const CliResult r = RunCli(Args(c.command));
    EXPECT_EQ(r.status, 2) << c.command.back() << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    if (!c.said.empty()) {
      EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "quarro-cli: " + c.said);
    }
  }
}

// The times --since takes: a time with no zone is the user's local time, as
// the usage says; with a zone or Z it is that moment.
TEST_F(HistoryAndGrowth, SinceTakesIsoTimesWithAndWithoutAZone) {
  for (const char* when :
       {"2026-12-01", "2026-12-01T10:00:00", "2026-12-01T10:00:00Z", "2026-12-01T10:00:00+01:00", "2024-02-29"}) {
    const CliResult r = RunCli(Args({"growth", "c:", "--since", when}));
    EXPECT_EQ(r.status, 0) << when << ": " << r.err;
    EXPECT_EQ(r.out.rfind("No run of c: since ", 0), 0u) << when << ": " << r.out;
  }
}

std::int64_t Allocated(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return static_cast<std::int64_t>(st.st_blocks) * 512;
}

// A sparse image of 10 MB and a file of 8 K with three names, two in the
// folder backup and one in other, which the walk meets first: growth counts
// 10,264 K, on the disk the file's 8 K once, in other. A run without figures
// of the disk is left out of the sums on the disk, and said so.
TEST_F(HistoryAndGrowth, GrowthOnTheDiskCountsWhatFilesTakeAndAFileWithMoreNamesOnce) {
  drive.File("keep", 10);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  drive.File("vm/disk.img", 0);
  std::filesystem::resize_file(drive.Path("vm/disk.img"), 10 << 20);
  drive.File("backup/x", 8192);
  std::filesystem::create_hard_link(drive.Path("backup/x"), drive.Path("backup/y"));
  drive.Folder("other");
  std::filesystem::create_hard_link(drive.Path("backup/x"), drive.Path("other/z"));
  if (Allocated(drive.Path("backup/x")) != 8192 || Allocated(drive.Path("vm/disk.img")) != 0) {
    GTEST_SKIP() << "this file system does not give 8 K files 8 K and sparse files nothing";
  }
  ASSERT_NO_FATAL_FAILURE(Update("20261201T100000Z"));

  const CliResult sizes = RunCli(Args({"growth", "c:", "--depth", "1"}));
  ASSERT_EQ(sizes.status, 0) << sizes.err;
  EXPECT_NE(sizes.out.find("+10,264.00     +4      -0      ~0  c:\\"), std::string::npos) << sizes.out;
  const CliResult disk = RunCli(Args({"growth", "c:", "--disk"}));
  ASSERT_EQ(disk.status, 0) << disk.err;
  EXPECT_EQ(disk.out,
            "Growth of c: on the disk in the last run, 2026-12-01 10:00:00\n"
            "    shrink|grow        disk K  added deleted changed  folder\n"
            "          |++++++++++   +8.00     +4      -0      ~0  c:\\\n"
            "          |++++++++++   +8.00     +1      -0      ~0    other\\\n"
            "          |              0.00     +2      -0      ~0    backup\\\n"
            "          |              0.00     +1      -0      ~0    vm\\\n");

  std::filesystem::remove(home.Path("DdfcXDir.ddf.disk"));
  std::filesystem::remove(drive.Path("other/z"));
  ASSERT_NO_FATAL_FAILURE(Update("20261205T100000Z"));
  const CliResult since = RunCli(Args({"growth", "c:", "--disk", "--since", "2026-11-01", "--depth", "0"}));
  ASSERT_EQ(since.status, 0) << since.err;
  EXPECT_EQ(since.out,
            "Growth of c: on the disk in 2 runs since 2026-11-01 00:00:00 (the last 2026-12-05 10:00:00); 1 run "
            "left out: it has no on-disk figures\n"
            "    shrink|grow        disk K  added deleted changed  folder\n"
            "          |++++++++++   +8.00     +4      -0      ~0  c:\\\n");
}

TEST_F(HistoryAndGrowth, AChangesFileThatIsAFifoIsRefusedNotWaitedOn) {
  const std::string fifo = home.Path("changes.jsonl");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  bool waited = false;
  const CliResult r = test::RunCliBesideFifo(Args({"growth", "c:", "--file", fifo}), fifo, waited);
  EXPECT_FALSE(waited) << "quarro-cli waited on the FIFO given as its changes file";
  EXPECT_EQ(r.status, 2);  // no changes file: a wrong argument
  EXPECT_NE(r.err.find(fifo + ": it is not a regular file"), std::string::npos) << r.err;
}

// Each file's fill in an SVG map, by its path (the first line of its title).
std::map<std::string, std::string> FileFills(const std::string& svg) {
  static const std::regex file(R"re(<rect class="file"[^>]* fill="(#[0-9a-f]{6})"[^>]*><title>([^\n<]*))re");
  std::map<std::string, std::string> fills;
  for (auto m = std::sregex_iterator(svg.begin(), svg.end(), file); m != std::sregex_iterator(); ++m) {
    fills[(*m)[2]] = (*m)[1];
  }
  return fills;
}

// The width and height a PNG file's header gives.
std::pair<int, int> PngSize(const std::string& png) {
  auto number = [&png](std::size_t at) {
    return (static_cast<unsigned char>(png.at(at)) << 24) | (static_cast<unsigned char>(png.at(at + 1)) << 16) |
           (static_cast<unsigned char>(png.at(at + 2)) << 8) | static_cast<unsigned char>(png.at(at + 3));
  };
  EXPECT_EQ(png.substr(1, 3), "PNG");
  return {number(16), number(20)};
}

// map draws the snapshot: a rectangle per file with a size; with --since,
// red what grew and green what shrank in the runs since then, grey the rest.
TEST_F(HistoryAndGrowth, MapDrawsEveryFileAndColoursWhatChangedSinceThen) {
  const std::string svg = home.Path("out/map.svg");
  const std::string png = home.Path("out/map.png");
  std::filesystem::create_directory(home.Path("out"));
  const CliResult none = RunCli(Args({"map", "c:", "--png", png}));
  EXPECT_EQ(none.status, 3) << none.err;
  EXPECT_NE(none.err.find("Quarro Has No Data File for c: ["), std::string::npos) << none.err;
  EXPECT_FALSE(std::filesystem::exists(png));

  ASSERT_NO_FATAL_FAILURE(ThreeRuns());
  const std::vector<std::string> files = {"c:\\a\\b\\v", "c:\\a\\b\\w", "c:\\a\\b\\x", "c:\\a\\y"};
  struct Case {
    std::string since;               // empty: no --since
    std::vector<std::string> fills;  // of v, w, x and y
  };
  // A file no run changed is grey, leaning to red in a folder that grew.
  const std::string grew = "#c00000", shrank = "#008000", grey = "#d4d4d4", leaning = "#ce9494";
  const Case cases[] = {
      {"2026-12-01", {leaning, grew, grew, grew}},  // y: added at 1 K, then shrank to 0.5 K
      {"2026-12-06", {grey, grey, grey, shrank}},   // the last run only
      {"2026-12-11", {grey, grey, grey, grey}},     // no run since then
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(Args({"map", "c:", "--svg", svg, "--since", c.since}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::map<std::string, std::string> fills = FileFills(test::ReadFileBytes(svg));
    std::vector<std::string> got;
    got.reserve(files.size());
    for (const std::string& f : files) got.push_back(fills.count(f) == 1 ? fills.at(f) : "none");
    EXPECT_EQ(got, c.fills) << c.since;
    EXPECT_EQ(fills.size(), files.size());
  }
  // Without --since, by folder: one rectangle per file all the same.
  ASSERT_EQ(RunCli(Args({"map", "c:", "--svg", svg})).status, 0);
  EXPECT_EQ(FileFills(test::ReadFileBytes(svg)).size(), files.size());

  const CliResult drawn = RunCli(Args({"map", "c:", "--png", png, "--size", "640x480"}));
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_EQ(PngSize(test::ReadFileBytes(png)), std::make_pair(640, 480));
  ASSERT_EQ(RunCli(Args({"map", "c:", "--png", png})).status, 0);
  EXPECT_EQ(PngSize(test::ReadFileBytes(png)), std::make_pair(1600, 1000));
  // Written whole: nothing but the picture is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.Path("out")), {}), 2);

  // Ctrl-C: no picture, not even part of one.
  const CliResult stopped = RunCli(Args({"map", "c:", "--png", home.Path("out/stopped.png")}), SIGINT);
  EXPECT_EQ(stopped.status, 130);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.Path("out")), {}), 2);

  // A picture never takes the place of a file the program keeps.
  const std::string snapshot = test::ReadFileBytes(home.Path("DdfcXDir.ddf"));
  const CliResult refused = RunCli(Args({"map", "c:", "--png", home.Path("DdfcXDir.ddf")}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("a PNG cannot replace Quarro's own file"), std::string::npos) << refused.err;
  EXPECT_EQ(test::ReadFileBytes(home.Path("DdfcXDir.ddf")), snapshot);
}

// Each file's area in an SVG map, by its path.
std::map<std::string, double> FileAreas(const std::string& svg) {
  static const std::regex file(
      R"re(<rect class="file" x="[^"]*" y="[^"]*" width="([^"]*)" height="([^"]*)"[^>]*><title>([^\n<]*))re");
  std::map<std::string, double> areas;
  for (auto m = std::sregex_iterator(svg.begin(), svg.end(), file); m != std::sregex_iterator(); ++m) {
    areas[(*m)[3]] = std::stod((*m)[1]) * std::stod((*m)[2]);
  }
  return areas;
}

// --disk sizes the map by the space on the disk the run found: a sparse
// image of 8 MB holding 4 K takes less room than a file of 64 K, where by
// their sizes it takes far more. Totals that are not the snapshot's draw no map.
TEST_F(HistoryAndGrowth, MapOnTheDiskSizesFoldersByTheirSpaceThere) {
  drive.File("dense/data", 64 << 10);
  drive.File("sparse/image", 4096);
  std::filesystem::resize_file(drive.Path("sparse/image"), std::uintmax_t{8} << 20);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  const std::string svg = home.Path("map.svg");

  ASSERT_EQ(RunCli(Args({"map", "c:", "--svg", svg})).status, 0);
  std::map<std::string, double> areas = FileAreas(test::ReadFileBytes(svg));
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_GT(areas.at("c:\\sparse\\image"), 50 * areas.at("c:\\dense\\data"));

  const CliResult disk = RunCli(Args({"map", "c:", "--svg", svg, "--disk"}));
  ASSERT_EQ(disk.status, 0) << disk.err;
  areas = FileAreas(test::ReadFileBytes(svg));
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_LT(areas.at("c:\\sparse\\image"), areas.at("c:\\dense\\data") / 4);

  std::filesystem::remove(home.Path("DdfcXDir.ddf.disk"));
  std::filesystem::remove(svg);
  const CliResult none = RunCli(Args({"map", "c:", "--svg", svg, "--disk"}));
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("The snapshot of c: has no on-disk figures yet"), std::string::npos) << none.err;
  EXPECT_FALSE(std::filesystem::exists(svg));
}

}  // namespace
}  // namespace quarro
