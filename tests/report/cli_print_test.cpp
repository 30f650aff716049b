// quarro-cli print end to end: reports printed to PDF files and read back
// with pdftotext.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "settings/settings.h"
#include "tests/support/temp_tree.h"

namespace quarro::test {
namespace {

// Runs the command line program as a child process through the shell and checks its exit status,
// its error text and the PDF it writes. Each test puts its input files in its own temporary tree,
// calls Cli, then reads the PDF back with PdfPages or FirstWordCorner, which start pdftotext
// through the same Run. The runs of a test share out.txt and err.txt, so Run copies both into a
// Result before the next run overwrites them. Where pdftotext is not installed the tests are
// skipped.
struct Result {
  // Stays -1 when the child did not exit normally, which no real exit status can equal.
  int status = -1;
  std::string out;
  std::string err;
};

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class CliPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once, so neither the home folder nor the test body is
    // reached.
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    std::filesystem::create_directories(Home());
  }
  std::string Home() const { return dir.Path("home"); }

  // Every argument is quoted on its own, so blanks in a path do not split it; the redirections are
  // added last, outside those quotes.
  Result Run(const std::string& program, const std::vector<std::string>& args) {
    std::string command = Quoted(program);
    for (const std::string& a : args) command += " " + Quoted(a);
    command += " >" + Quoted(dir.Path("out.txt")) + " 2>" + Quoted(dir.Path("err.txt"));
    Result r;
    // system gives a wait status, not an exit code, so it has to be unpacked: an exit with 2 is 2
    // only after WEXITSTATUS.
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadFileBytes(dir.Path("out.txt"));
    r.err = ReadFileBytes(dir.Path("err.txt"));
    return r;
  }
  // The home option goes in front of the subcommand. It keeps settings inside the test's tree,
  // where a test can plant a bstr.bin for the program to read.
  Result Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", Home()});
    return Run(QUARRO_CLI, args);
  }
  // The text of each page, lines with their runs of blanks made single.
  std::vector<std::vector<std::string>> PdfPages(const std::string& pdf) {
    // The final "-" sends the text to standard output, where Run captures it; -layout keeps pieces
    // printed side by side on one line.
    const Result r = Run("pdftotext", {"-layout", pdf, "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Starts with one page so that lines before the first form feed have somewhere to go. The form
    // feed after the last page opens an empty one, which the loop at the end removes.
    std::vector<std::vector<std::string>> pages(1);
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
      for (char c : line) {
        // A form feed stands in front of the next page's first line, so the page is opened before
        // that line is stored: "\fDisk Activity" lands on the new page.
        if (c == '\f') pages.emplace_back();
      }
      line.erase(std::remove(line.begin(), line.end(), '\f'), line.end());
      line = std::regex_replace(line, std::regex(" +"), " ");
      if (!line.empty() && line.back() == ' ') line.pop_back();
      // Blank lines are not kept, so a page's size counts only lines with visible text.
      if (!line.empty()) pages.back().push_back(line);
    }
    while (!pages.empty() && pages.back().empty()) pages.pop_back();
    return pages;
  }
  // Top-left corner, in points, of the first word on the first page.
  std::pair<double, double> FirstWordCorner(const std::string& pdf) {
    const Result r = Run("pdftotext", {"-bbox", pdf, "-"});
    std::smatch m;
    // The match points into r.out, so r must stay alive until both numbers are read.
    EXPECT_TRUE(std::regex_search(r.out, m, std::regex("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"")));
    return {std::stod(m[1]), std::stod(m[2])};
  }

  TempTree dir;
};

// A report as an update run writes it, with a file of 1,536 K: its Added
// line and the added total are printed over two lines each.
TEST_F(CliPrintTest, AnUpdateRunsReportPrintsItemByItem) {
  // Scanned by init at 100 bytes and enlarged afterwards, so the update finds it changed, while
  // big.bin, created after init, is the one added file.
  dir.File("drive/letters/bank.txt", 100);
  ASSERT_EQ(Cli({"--drive", "d=" + dir.Path("drive"), "init", "d:"}).status, 0);
  dir.File("drive/letters/big.bin", 1536LL * 1024);
  dir.File("drive/letters/bank.txt", 3000);
  const std::string report = dir.Path("changes.rpt");
  ASSERT_EQ(Cli({"--drive", "d=" + dir.Path("drive"), "update", "d:", "--report", report}).status, 0);

  const Result r = Cli({"print", report, "--pdf", dir.Path("changes.pdf")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Report Printed on Print to PDF File"), std::string::npos) << r.err;

  // Expected: every comma-separated piece of every report line, blanks in
  // front dropped, empty ones invisible; the header line first.
  std::vector<std::string> expected;
  std::istringstream in(ReadFileBytes(report));
  std::string line;
  while (std::getline(in, line, '\n')) {
    // The lines are cut at the line feed, which leaves a carriage return that would otherwise
    // stick to the last piece.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream pieces(line);
    std::string piece;
    while (std::getline(pieces, piece, ',')) {
      piece = std::regex_replace(piece, std::regex("^ +| +$"), "");
      piece = std::regex_replace(piece, std::regex(" +"), " ");
      if (!piece.empty()) expected.push_back(piece);
    }
  }
  ASSERT_GE(expected.size(), 2u);
  // The printed header adds the report's file name and the page number to the first line; with no
  // --title given, the file name serves as title.
  expected[0] += " -- from: changes.rpt -- Page 1";
  const auto pages = PdfPages(dir.Path("changes.pdf"));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], expected);
  // The pieces this report must have been cut into.
  EXPECT_NE(std::find(expected.begin(), expected.end(), ". Added big.bin (1"), expected.end());
  // The comma in 1,536.0K is a separator like any other, so the size is torn in two.
  EXPECT_NE(std::find(expected.begin(), expected.end(), "536.0K)"), expected.end());
  EXPECT_NE(std::find(expected.begin(), expected.end(), "Total of Files Added = 1"), expected.end());
}

// 10 point lines are 230 twips apart: with no margins 60 items fit under
// the header of each page.
TEST_F(CliPrintTest, LongReportsGoOnPagesWithTheirOwnHeaders) {
  std::string report = "Disk Activity on d: Since 1/5/98\r\n";
  // 150 items at 60 a page make pages of 60, 60 and 30.
  for (int i = 1; i <= 150; ++i) report += ".   Added file" + std::to_string(i) + ".txt (.1K)\r\n";
  WriteFileBytes(dir.Path("long.rpt"), report);
  const Result r = Cli({"--quiet", "print", dir.Path("long.rpt"), "--pdf", dir.Path("long.pdf"), "--title", "T"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("Report Printed"), std::string::npos);  // --quiet

  const auto pages = PdfPages(dir.Path("long.pdf"));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].front(), "Disk Activity on d: Since 1/5/98 -- from: T -- Page 1");
  // Only the first page names the source; later headers carry just the page number.
  EXPECT_EQ(pages[1].front(), "Disk Activity on d: Since 1/5/98 - Page 2");
  EXPECT_EQ(pages[2].front(), "Disk Activity on d: Since 1/5/98 - Page 3");
  // One header and 60 items. Page 1 therefore ends with item 60 and page 2 starts with item 61.
  EXPECT_EQ(pages[0].size(), 61u);
  EXPECT_EQ(pages[1].size(), 61u);
  EXPECT_EQ(pages[1][1], ". Added file61.txt (.1K)");
  EXPECT_EQ(pages[2].back(), ". Added file150.txt (.1K)");
}

// The PDF's printable area starts a quarter inch in from the paper's edge.
TEST_F(CliPrintTest, MarginsComeFromTheSettingsFileUnlessGiven) {
  WriteFileBytes(dir.Path("one.rpt"), "Disk Activity\r\n");
  SettingsRec stored;
  stored.topMargin = 10000;  // 1 inch
  stored.leftMargin = 5000;  // 0.5 inch
  const auto bytes = EncodeSettings(stored);
  WriteFileBytes(Home() + "/bstr.bin", std::string(bytes.begin(), bytes.end()));

  ASSERT_EQ(Cli({"print", dir.Path("one.rpt"), "--pdf", dir.Path("a.pdf")}).status, 0);
  auto [x, y] = FirstWordCorner(dir.Path("a.pdf"));
  // 0.75 inch is 54 points across, and 1.25 inches below is 90 points down.
  EXPECT_NEAR(x, (0.5 + 0.25) * 72, 0.1);
  EXPECT_NEAR(y, (1 + 0.25) * 72, 0.1);

  // Both options override the stored margins, and a left margin of 0 counts as given: the text
  // starts at 18 points, not at the stored 54.
  ASSERT_EQ(Cli({"print", dir.Path("one.rpt"), "--pdf", dir.Path("b.pdf"), "--top", "2", "--left", "0"}).status, 0);
  std::tie(x, y) = FirstWordCorner(dir.Path("b.pdf"));
  EXPECT_NEAR(x, 0.25 * 72, 0.1);
  EXPECT_NEAR(y, (2 + 0.25) * 72, 0.1);
}

// A settings file of random bytes holds margins of billions of inches: they
// are said, and the report printed with the defaults rather than off the page.
TEST_F(CliPrintTest, MarginsOffThePageAreSaidAndTheDefaultsPrintedWith) {
  WriteFileBytes(dir.Path("one.rpt"), "Disk Activity\r\n");
  const std::string settings = Home() + "/bstr.bin";
  // None of these bytes is zero, so the literal is taken whole; a zero byte would end the string
  // early.
  WriteFileBytes(settings,
                 "\x9e\x41\xd3\x07\x5c\xe2\x18\xb6\x7f\x33\xa0\x6d\x01\xc4\x92\x58\xee\x2b\x70\x0f"
                 "\x8a\x4d\xf1\x16\x39");
  const Result r = Cli({"print", dir.Path("one.rpt"), "--pdf", dir.Path("a.pdf")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The message is checked in two parts, leaving the margin values between them open.
  EXPECT_NE(r.err.find("quarro-cli: The margins in " + settings + " are outside the page (top "), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("); the defaults are used.\n"), std::string::npos) << r.err;
  ASSERT_EQ(PdfPages(dir.Path("a.pdf")),
            (std::vector<std::vector<std::string>>{{"Disk Activity -- from: one.rpt -- Page 1"}}));
  const auto [x, y] = FirstWordCorner(dir.Path("a.pdf"));
  // 18 points is the quarter inch alone, so the default margins add nothing.
  EXPECT_NEAR(x, 0.25 * 72, 0.1);
  EXPECT_NEAR(y, 0.25 * 72, 0.1);
}

// Status 1 stands for a report that could not be printed, status 2 for arguments that are wrong or
// incomplete.
TEST_F(CliPrintTest, FailuresLeaveNoPdfAndAnOldOneUntouched) {
  const Result missing = Cli({"print", dir.Path("gone.rpt"), "--pdf", dir.Path("gone.pdf")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("2 : No such file or directory: " + dir.Path("gone.rpt")), std::string::npos)
      << missing.err;
  EXPECT_FALSE(std::filesystem::exists(dir.Path("gone.pdf")));

  WriteFileBytes(dir.Path("empty.rpt"), "");
  // The target exists beforehand, so a print that opened it for writing before the report proved
  // readable would show up as lost content.
  WriteFileBytes(dir.Path("old.pdf"), "an older printout");
  const Result empty = Cli({"print", dir.Path("empty.rpt"), "--pdf", dir.Path("old.pdf")});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("62 : Input past end of file: " + dir.Path("empty.rpt")), std::string::npos) << empty.err;
  EXPECT_EQ(ReadFileBytes(dir.Path("old.pdf")), "an older printout");

  // The empty report alone would give 1, so a 2 here shows that the arguments are judged first.
  EXPECT_EQ(Cli({"print", dir.Path("empty.rpt"), "--pdf", dir.Path("x.pdf"), "--top", "abc"}).status, 2);
  EXPECT_EQ(Cli({"print", dir.Path("empty.rpt")}).status, 2);
}

}  // namespace
}  // namespace quarro::test
