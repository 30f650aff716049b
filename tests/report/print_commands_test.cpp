// "Current &Report" and "&Previous Report" with a scripted open dialog and
// recording printers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "report/print_commands.h"
#include "tests/report/print_doubles.h"
#include "tests/support/temp_tree.h"

namespace quarro::test {
namespace {

// Runs the two report printing commands against doubles: dialogs that answer from a script and
// printers that log each job's lines and how it finished. The fixture writes three small reports,
// and Commands builds a new ReportCommands around the shared doubles, with callbacks that append
// to statuses and cues. Because the records live in the fixture, one test can issue several
// commands and compare the jobs in order. Answers and printer failures have to be set before the
// command that meets them.
class PrintCommandsTest : public ::testing::Test {
 protected:
  PrintCommandsTest() {
    WriteFileBytes(dir.Path("new.rpt"), "Disk Activity on c: Since today\r\n \r\nIn c:\\\r\n");
    WriteFileBytes(dir.Path("old.rpt"), "Disk Activity on c: Since long ago\r\n");
    WriteFileBytes(dir.Path("empty.rpt"), "");
  }

  // The callbacks capture this, so the returned object must not outlive the fixture. The folder
  // passed here, with its trailing slash, is the one the open dialog starts in.
  ReportCommands Commands() {
    return ReportCommands(
        printers, dialogs, settings, dir.Root() + "/", [this](std::string_view s) { statuses.emplace_back(s); },
        [this](std::string_view wav) { cues.emplace_back(wav); });
  }
  // Pairs the full path with the bare name; the name is what appears after "from:" in the printed
  // header.
  FileChoice Choice(const std::string& name) { return FileChoice{dir.Path(name), name}; }

  TempTree dir;
  FakePrinters printers{{"Laser", "Ink"}, "Laser"};
  ScriptedDialogs dialogs;
  SettingsRec settings;
  std::vector<std::string> statuses;
  std::vector<std::string> cues;
};

TEST_F(PrintCommandsTest, PreviousReportAsksWithItsOpenDialogAndPrintsTheChosenFile) {
  dialogs.openAnswers.push_back(Choice("old.rpt"));
  Commands().PrintPreviousReport();

  ASSERT_EQ(dialogs.openRequests.size(), 1u);
  const FileDialogRequest& request = dialogs.openRequests[0];
  EXPECT_EQ(request.title, "Please Select A Report to Print");
  EXPECT_EQ(request.filter, "Quarro Report Files|*.rpt");
  EXPECT_EQ(request.defaultExtension, "rpt");
  EXPECT_EQ(request.initialFolder, dir.Root() + "/");
  EXPECT_EQ(request.initialName, "");  // whatever the dialog's last use left

  ASSERT_EQ(printers.jobs.size(), 1u);
  EXPECT_EQ(printers.jobs[0].lines.at(0).text, "Disk Activity on c: Since long ago -- from: old.rpt -- Page 1");
  EXPECT_TRUE(printers.jobs[0].ended);
  EXPECT_EQ(statuses, std::vector<std::string>{"Report Printed on Laser"});
  // The report must be closed again once it is printed.
  EXPECT_FALSE(OpenInThisProcess(dir.Path("old.rpt")));
  EXPECT_TRUE(dialogs.messages.empty());
}

// No answer is queued, which the scripted dialog treats as a cancel.
TEST_F(PrintCommandsTest, ACancelledOpenDialogPlaysTheCancelCueAndPrintsNothing) {
  Commands().PrintPreviousReport();
  EXPECT_EQ(cues, std::vector<std::string>{"cxl.wav"});
  EXPECT_TRUE(printers.jobs.empty());
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(statuses.empty());
}

// A progress that lets every page go on.
struct MadeProgress final : PrintProgress {
  bool PageStarted(int /*pageNo*/, int /*aboutPages*/) override { return true; }
};

// The progress is made once the printer has asked its question (the PDF's
// name, here the first line), never before it: a question cancelled makes
// none. The status line no longer says an earlier report was printed.
TEST_F(PrintCommandsTest, ACancelledQuestionOfThePrinterPlaysTheCancelCueAndSaysSo) {
  // Gets one entry for each progress made, so its size counts them and its values tell how far the
  // job was.
  std::vector<std::size_t> linesWhenMade;
  auto withProgress = [&] {
    ReportCommands commands = Commands();
    commands.ShowProgressWith([&] {
      // Reads the newest job, so a job must already be logged when the progress is made.
      linesWhenMade.push_back(printers.jobs.back().lines.size());
      return std::make_unique<MadeProgress>();
    });
    return commands;
  };
  withProgress().PrintCurrentReport(dir.Path("new.rpt"), "new.rpt");
  EXPECT_EQ(linesWhenMade, std::vector<std::size_t>{2});  // the first page's header and its blank line
  EXPECT_TRUE(cues.empty());

  printers.cancelAtStart = true;
  withProgress().PrintCurrentReport(dir.Path("new.rpt"), "new.rpt");
  // Still the single entry of the first run: the cancelled one made no progress.
  EXPECT_EQ(linesWhenMade.size(), 1u);
  EXPECT_EQ(cues, std::vector<std::string>{"cxl.wav"});
  EXPECT_EQ(statuses, (std::vector<std::string>{"Report Printed on Laser", "Printing Canceled"}));
  ASSERT_EQ(printers.jobs.size(), 2u);
  // A job cancelled at its start is still logged, as killed and not as ended.
  EXPECT_TRUE(printers.jobs[1].killed);
  EXPECT_FALSE(printers.jobs[1].ended);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(OpenInThisProcess(dir.Path("new.rpt")));
}

// The previous report goes first, so a title left over from it would show as old.rpt in the second
// job's header.
TEST_F(PrintCommandsTest, PreviousReportLeavesTheCurrentReportItsOwnTitle) {
  dialogs.openAnswers.push_back(Choice("old.rpt"));
  Commands().PrintPreviousReport();
  Commands().PrintCurrentReport(dir.Path("new.rpt"), "new.rpt");
  ASSERT_EQ(printers.jobs.size(), 2u);
  // The single blank follows the header; the report's own blank line comes out as an empty text
  // because blanks in front are dropped.
  const std::vector<std::string> expected{"Disk Activity on c: Since today -- from: new.rpt -- Page 1", " ", "",
                                          "In c:\\"};
  EXPECT_EQ(printers.jobs[1].Texts(), expected);
}

// Both commands report a failure alike, as "code : description", close the
// report and kill the job.
TEST_F(PrintCommandsTest, FailuresOfBothCommandsShowCodeAndDescription) {
  struct Case {
    bool previous;
    std::string file;
    // The line at which the printer fails; 0 leaves the printer working, so those cases fail on
    // the report itself.
    int failAtLine;
    std::string message;
  };
  const std::vector<Case> cases{
      {false, "gone.rpt", 0, "2 : No such file or directory: " + dir.Path("gone.rpt")},
      {true, "gone.rpt", 0, "2 : No such file or directory: " + dir.Path("gone.rpt")},
      {false, "empty.rpt", 0, "62 : Input past end of file: " + dir.Path("empty.rpt")},
      {true, "empty.rpt", 0, "62 : Input past end of file: " + dir.Path("empty.rpt")},
      {false, "new.rpt", 2, "482 : Printer error: out of paper (Laser)"},
      {true, "new.rpt", 2, "482 : Printer error: out of paper (Laser)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.previous ? "previous " : "current ") + c.file);
    // The doubles outlast each case, so their records are emptied first. The cues are not, since
    // they must stay empty through all the cases.
    dialogs.messages.clear();
    printers.jobs.clear();
    statuses.clear();
    printers.failAtLine = c.failAtLine;
    if (c.previous) {
      dialogs.openAnswers.push_back(Choice(c.file));
      Commands().PrintPreviousReport();
    } else {
      Commands().PrintCurrentReport(dir.Path(c.file), c.file);
    }
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(OpenInThisProcess(dir.Path(c.file)));
    // A case that fails before a job starts has nothing to check here; a job that did start must
    // have been killed.
    for (const PrintLog& job : printers.jobs) {
      EXPECT_FALSE(job.ended);
      EXPECT_TRUE(job.killed);
    }
    // A failure is told by its message alone, without the status or the cue that a cancel gives.
    EXPECT_TRUE(statuses.empty());
    EXPECT_TRUE(cues.empty());
  }
}

}  // namespace
}  // namespace quarro::test
