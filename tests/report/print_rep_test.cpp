// Page layout of printed reports, against a recording printer whose lines
// are 216 twips high: 66 lines reach exactly 9.9 inches.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/api/error.h"
#include "report/print_rep.h"
#include "tests/report/print_doubles.h"
#include "tests/support/temp_tree.h"

namespace quarro::test {
namespace {

constexpr double kLine = 216;
constexpr const char* kHeader = "Disk Activity on c: [data] Since 1/5/98 3:04:05 PM";

SettingsRec Margins(std::int64_t top, std::int64_t left) {
  SettingsRec settings;
  settings.topMargin = top;
  settings.leftMargin = left;
  return settings;
}

class PrintRepTest : public ::testing::Test {
 protected:
  // Writes the report lines, each ended by CR LF, and prints them.
  void Print(const std::vector<std::string>& reportLines, const SettingsRec& settings, int failAtLine = 0) {
    std::string bytes;
    for (const std::string& line : reportLines) bytes += line + "\r\n";
    PrintBytes(bytes, settings, failAtLine);
  }
  void PrintBytes(const std::string& bytes, const SettingsRec& settings, int failAtLine = 0) {
    const std::string path = dir.Path("changes.rpt");
    WriteFileBytes(path, bytes);
    TextReader report(path);
    RecordingPrinter printer(log, kLine);
    printer.failAtLine = failAtLine;
    PrintRep(
        report, "changes.rpt", settings, printer, [this](std::string_view s) { statuses.emplace_back(s); }, progress);
  }
  static std::vector<std::string> Items(int count) {
    std::vector<std::string> lines{kHeader};
    for (int i = 1; i <= count; ++i) lines.push_back(".   Added f" + std::to_string(i) + ".txt (.1K)");
    return lines;
  }

  TempTree dir;
  PrintLog log;
  std::vector<std::string> statuses;
  PrintProgress* progress = nullptr;
};

// Records every page it is told of and the lines printed by then; cancels
// when page `cancelAt` begins, or as the document is to be sent.
struct RecordingProgress final : PrintProgress {
  explicit RecordingProgress(const PrintLog& log) : printed(log) {}
  bool PageStarted(int pageNo, int aboutPages) override {
    pages.emplace_back(pageNo, aboutPages);
    linesPrinted.push_back(printed.lines.size());
    return pageNo != cancelAt;
  }
  bool Sending() override { return !cancelAtSending; }
  const PrintLog& printed;
  int cancelAt = 0;
  bool cancelAtSending = false;
  std::vector<std::pair<int, int>> pages;
  std::vector<std::size_t> linesPrinted;
};

TEST_F(PrintRepTest, HeaderOnlyReportPrintsOnePageWithTheFirstPageHeader) {
  Print({kHeader}, Margins(5000, 10000));  // top 0.5 inch, left 1 inch
  EXPECT_EQ(log.fontName, "arial");
  EXPECT_EQ(log.fontPoints, 10.0);
  const std::vector<PrintedLine> expected{
      {1, 1440, 720, std::string(kHeader) + " -- from: changes.rpt -- Page 1"},
      {1, 0, 720 + kLine, " "},
  };
  EXPECT_EQ(log.lines, expected);
  EXPECT_EQ(log.pages, 1);
  EXPECT_TRUE(log.ended);
  EXPECT_FALSE(log.killed);
  EXPECT_EQ(statuses, std::vector<std::string>{"Report Printed on Test Laser"});
}

TEST_F(PrintRepTest, EveryItemIsALineAtTheLeftMarginAndCommasSplitLines) {
  Print({kHeader, " ", "In c:\\beta\\", ".   Added f.txt (2.9K)", ".     e.txt Grew from 2.000K to 3.000K",
         ".     a.txt Time changed from 1/5/98 3:04:05 PM    to 2/3/01 4:05:06 AM    ", " ",
         "Total of Files Added = 1,024.00K", "Net Change = 1,234,567.00K"},
        Margins(0, 7200));  // left 0.72 inch
  const std::vector<std::string> expected{
      std::string(kHeader) + " -- from: changes.rpt -- Page 1",
      " ",
      "",  // a spacer line of one blank prints empty
      "In c:\\beta\\",
      ".   Added f.txt (2.9K)",  // the dot keeps the blanks behind it
      ".     e.txt Grew from 2.000K to 3.000K",
      ".     a.txt Time changed from 1/5/98 3:04:05 PM    to 2/3/01 4:05:06 AM    ",
      "",
      "Total of Files Added = 1",  // split at the thousands separator
      "024.00K",
      "Net Change = 1",
      "234",  // digits alone print as read
      "567.00K",
  };
  EXPECT_EQ(log.Texts(), expected);
  for (std::size_t i = 2; i < log.lines.size(); ++i) {
    EXPECT_EQ(log.lines[i].x, 1036.8) << log.lines[i].text;
    EXPECT_EQ(log.lines[i].y, kLine * static_cast<double>(i)) << log.lines[i].text;
  }
}

TEST_F(PrintRepTest, ACommaInTheHeaderLineCutsTheHeaderItem) {
  Print({"Disk Activity on d: [a,b] Since 1/5/98 3:04:05 PM", "In d:\\"}, Margins(0, 0));
  const std::vector<std::string> expected{
      "Disk Activity on d: [a -- from: changes.rpt -- Page 1",
      " ",
      "b] Since 1/5/98 3:04:05 PM",
      "In d:\\",
  };
  EXPECT_EQ(log.Texts(), expected);
}

// Header and blank take two lines, so item n is printed n + 1 lines down:
// item 65 at exactly 14256 twips, still on page 1; item 66 opens page 2.
TEST_F(PrintRepTest, AnItemAtExactly14256TwipsStaysOnThePage) {
  Print(Items(65), Margins(0, 0));
  EXPECT_EQ(log.pages, 1);
  EXPECT_EQ(log.lines.back().y, 14256);
  EXPECT_EQ(log.lines.back().text, ".   Added f65.txt (.1K)");
}

TEST_F(PrintRepTest, TheItemBelow14256TwipsOpensTheNextPageUnderItsHeader) {
  Print(Items(66), Margins(0, 10000));  // left 1 inch
  EXPECT_EQ(log.pages, 2);
  EXPECT_EQ(log.Page(1).size(), 67u);
  const std::vector<PrintedLine> expected{
      {2, 1440, 0, std::string(kHeader) + " - Page 2"},
      {2, 0, kLine, " "},
      {2, 1440, 2 * kLine, ".   Added f66.txt (.1K)"},
  };
  EXPECT_EQ(log.Page(2), expected);
  EXPECT_TRUE(log.ended);
}

TEST_F(PrintRepTest, ATopMarginOf9Point9InchesGivesOneItemPerPage) {
  Print(Items(3), Margins(99000, 0));
  EXPECT_EQ(log.pages, 4);
  EXPECT_EQ(log.Page(1).size(), 2u);  // the header and its blank only
  for (int page = 2; page <= 4; ++page) {
    const std::vector<PrintedLine> lines = log.Page(page);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, std::string(kHeader) + " - Page " + std::to_string(page));
    EXPECT_EQ(lines[0].y, 14256);
    EXPECT_EQ(lines[2].text, ".   Added f" + std::to_string(page - 1) + ".txt (.1K)");
  }
}

TEST_F(PrintRepTest, AReportWithoutAHeaderItemFailsBeforeAnythingIsPrinted) {
  for (const std::string bytes : {"", "   "}) {
    log = PrintLog{};
    try {
      PrintBytes(bytes, Margins(0, 0));
      ADD_FAILURE() << "no failure for '" << bytes << "'";
    } catch (const SystemError& e) {
      EXPECT_EQ(e.Code(), ProgramErrc::kInputPastEnd);
      EXPECT_EQ(e.Description(), "Input past end of file: " + dir.Path("changes.rpt"));
    }
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(log.ended);
    EXPECT_TRUE(log.killed);
  }
  EXPECT_TRUE(statuses.empty());
}

TEST_F(PrintRepTest, APrinterFailureKillsTheJobInsteadOfEndingIt) {
  EXPECT_THROW(Print(Items(5), Margins(0, 0), /*failAtLine=*/4), SystemError);
  EXPECT_EQ(log.lines.size(), 3u);
  EXPECT_FALSE(log.ended);
  EXPECT_TRUE(log.killed);
  EXPECT_TRUE(statuses.empty());
}

// 65 items fill a page under its header at a top margin of 0.
// Each page is told once its header is printed: a printer that asks a
// question as it starts (a PDF's name) has had its answer by the first.
TEST_F(PrintRepTest, ProgressIsToldOfEveryPageWithTheEstimatedCount) {
  RecordingProgress pages(log);
  progress = &pages;
  Print(Items(200), Margins(0, 0));
  EXPECT_EQ(log.pages, 4);
  const std::vector<std::pair<int, int>> expected{{1, 4}, {2, 4}, {3, 4}, {4, 4}};
  EXPECT_EQ(pages.pages, expected);
  EXPECT_EQ(pages.linesPrinted, (std::vector<std::size_t>{2, 2 + 65 + 2, 2 * (2 + 65) + 2, 3 * (2 + 65) + 2}));
  EXPECT_TRUE(log.ended);
}

TEST_F(PrintRepTest, TheEstimateMatchesThePagesPrinted) {
  struct Case {
    int items;
    std::int64_t top;
  };
  for (const Case c : {Case{0, 0}, Case{65, 0}, Case{66, 0}, Case{130, 0}, Case{131, 0}, Case{500, 30000},
                       Case{3, 99000}, Case{40, 140000}}) {
    log = PrintLog{};
    Print(Items(c.items), Margins(c.top, 0));
    EXPECT_EQ(EstimatePages(dir.Path("changes.rpt"), MarginTwips(c.top), kLine), log.pages)
        << c.items << " items, top " << c.top;
  }
  // Commas start items of their own: each of these lines prints as two.
  log = PrintLog{};
  PrintBytes(std::string(kHeader) + "\r\n" + std::string(100, 'x').append(",1\r\n") + "a,b", Margins(0, 0));
  EXPECT_EQ(log.lines.size(), 6u);
  EXPECT_EQ(EstimatePages(dir.Path("changes.rpt"), 0, kLine), 1);
  EXPECT_EQ(EstimatePages(dir.Path("missing.rpt"), 0, kLine), 0);
}

TEST_F(PrintRepTest, ACancelFromTheProgressKillsTheJob) {
  RecordingProgress pages(log);
  pages.cancelAt = 2;
  progress = &pages;
  EXPECT_THROW(Print(Items(200), Margins(0, 0)), PrintCancelled);
  EXPECT_EQ(pages.pages.size(), 2u);
  EXPECT_EQ(log.pages, 2);  // nothing printed after the cancel
  EXPECT_EQ(log.Page(2).size(), 2u);
  EXPECT_FALSE(log.ended);
  EXPECT_TRUE(log.killed);
  EXPECT_TRUE(statuses.empty());
}

// A cancel while the last page is printed keeps the document from the
// printer all the same, and nothing says it was printed.
TEST_F(PrintRepTest, ACancelDuringTheLastPageKillsTheJob) {
  RecordingProgress pages(log);
  pages.cancelAtSending = true;
  progress = &pages;
  EXPECT_THROW(Print(Items(3), Margins(0, 0)), PrintCancelled);
  EXPECT_EQ(log.lines.size(), 5u);
  EXPECT_FALSE(log.ended);
  EXPECT_TRUE(log.killed);
  EXPECT_TRUE(statuses.empty());
}

}  // namespace
}  // namespace quarro::test
