// Find Changes through the main window on a temporary drive d:: the drive
// panel, the no-snapshot question, initialize and update runs with their
// report, preview and totals, "View Info Only", cancelling at a pause,
// closing the window during a run, and the failures a run can meet.
#include <unistd.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFrame>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

#include "shell/quit_signals.h"
#include "tests/shell/window_fixture.h"
#include "tests/support/forwarding_file_system.h"

namespace quarro::test {
namespace {

namespace fs = std::filesystem;

struct Line {
  std::string text;
  std::optional<Rgb> colour;
  friend bool operator==(const Line&, const Line&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Line& l) {
    os << '"' << l.text << '"';
    if (l.colour) os << " rgb(" << int(l.colour->r) << "," << int(l.colour->g) << "," << int(l.colour->b) << ")";
    return os;
  }
};

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

class ScanInWindow : public WindowTest {
 protected:
  // The drive of the worked example, before the changes.
  void FillDrive() {
    drive.File("beta/e.txt", 2048);
    drive.File("beta/c.txt", 100);
    drive.File("alpha/c.txt", 1536);
    drive.File("a.txt", 512);
  }

  // Since the snapshot: three files added, one grown, one deleted.
  void ChangeDrive() {
    drive.File("beta/gamma/f.txt", 3000);
    drive.File("beta/d.txt", 10);
    drive.File("b.txt", 0);
    drive.File("beta/e.txt", 3072);
    drive.Remove("beta/c.txt");
  }

  // The snapshot's date-time stands for the last committed run.
  void DateSnapshot() {
    fs::last_write_time(Snapshot(),
                        fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{kTime2001}}));
  }

  std::string Header() const { return "Disk Activity on d: [test] Since " + regional.DateTimeText(kTime2001); }

  // The window on screen, d: with a snapshot and changed since.
  frmDriveInfo& ShownWithAChangedDrive() {
    FillDrive();
    frmDriveInfo& w = Open();
    InitializeDriveD();
    ChangeDrive();
    w.show();
    return w;
  }

  // A close that waited for a run to unwind happens once it has.
  void ExpectClosedOnceIdle(frmDriveInfo& w) {
    QElapsedTimer waited;
    waited.start();
    while (w.isVisible() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(programEnded, 1);
  }

  void NameReport(const std::string& path) {
    dialogs.saveAnswers.push_back(FileChoice{path, fs::path(path).filename().string()});
  }

  std::vector<Line> PreviewLines() {
    std::vector<Line> lines;
    PreviewModel& m = Preview();
    for (std::size_t i = 0; i < m.LineCount(); ++i) lines.push_back({std::string(m.TextAt(i)), m.ColourAt(i)});
    return lines;
  }

  std::string Report() const { return ReadFileBytes(Home() + "changes.rpt"); }
};

TEST_F(ScanInWindow, AnUpdateRunShowsTheChangesWritesTheReportAndCommits) {
  SoundsOn();
  FillDrive();
  Open();
  InitializeDriveD();
  ChangeDrive();
  DateSnapshot();
  const std::string oldSnapshot = ReadFileBytes(Snapshot());
  sound.played.clear();

  NameReport(Home() + "changes.rpt");
  ScanDriveD();

  ASSERT_EQ(dialogs.saveRequests.size(), 1u);
  const FileDialogRequest& asked = dialogs.saveRequests[0];
  EXPECT_EQ(asked.title, "Please Name the Update Report");
  EXPECT_EQ(asked.filter, "Quarro Report Files|*.rpt");
  EXPECT_EQ(asked.defaultExtension, "rpt");
  EXPECT_EQ(asked.initialName, "dXReport.rpt");
  EXPECT_EQ(asked.initialFolder, Home());

  const std::vector<Line> expected{
      {Header(), std::nullopt},
      {" ", std::nullopt},
      {"In d:\\beta\\gamma\\", std::nullopt},
      {"     Added f.txt (2.9K)", kColourAdded},
      {" ", std::nullopt},
      {"In d:\\beta\\", std::nullopt},
      {"     e.txt Grew from 2.000K to 3.000K", kColourResized},
      {"     Added d.txt (.0K)", kColourAdded},
      {"     Deleted c.txt (.1K)", kColourDeleted},
      {" ", std::nullopt},
      {"In d:\\", std::nullopt},
      {"     Added b.txt (.0K)", kColourAdded},
      {" ", std::nullopt},
      {"Total of Files Added = 2.94K", std::nullopt},
      {"Total of Files Deleted = 0.10K", std::nullopt},
      {"Changes to Existing Files = 1.00K", std::nullopt},
      {"Net Change = 3.84", std::nullopt},
  };
  EXPECT_EQ(PreviewLines(), expected);
  EXPECT_EQ(Preview().rowCount(), static_cast<int>(expected.size()));  // every line reached the view
  EXPECT_EQ(PreviewList().currentIndex().row(), static_cast<int>(expected.size()) - 1);
  EXPECT_FALSE(PreviewList().isHidden());

  EXPECT_EQ(Report(),
            CrLf({Header(), " ", "In d:\\beta\\gamma\\", ".   Added f.txt (2.9K)", " ", "In d:\\beta\\",
                  ".     e.txt Grew from 2.000K to 3.000K", ".   Added d.txt (.0K)", ".   Deleted c.txt (.1K)", " ",
                  "In d:\\", ".   Added b.txt (.0K)", " ", "Total of Files Added = 2.94K",
                  "Total of Files Deleted = 0.10K", "Changes to Existing Files = 1.00K", "Net Change = 3.84K"}));
  EXPECT_TRUE(Action("mnuCurRep").isEnabled());

  // The new walk is the drive's snapshot now.
  EXPECT_NE(ReadFileBytes(Snapshot()), oldSnapshot);
  EXPECT_EQ(ReadFileBytes(Snapshot()), ReadFileBytes(TempSnapshot()));
  EXPECT_NE(ReadFileBytes(Snapshot()).find("\"f.txt\""), std::string::npos);

  EXPECT_EQ(ActionLabel().text(), "Finished");
  EXPECT_EQ(ActionColour(), TitleBarColour());
  EXPECT_FALSE(ActionLabel().isHidden());
  EXPECT_TRUE(Clock().isHidden());
  EXPECT_EQ(StatusText(), "Finished Updating");
  EXPECT_EQ(PlayedCues(), (std::vector<std::string>{"start.wav", "done.wav"}));
  EXPECT_EQ(Button("QuitBut").text(), "Exit Quarro");
  EXPECT_EQ(Work(), RunState::Idle);
  EXPECT_TRUE(RunControlsEnabled());
  EXPECT_EQ(FilesHeldOpen(), std::vector<std::string>{});
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(dialogs.unexpected.empty());

  // "Current Report" prints this run's report, under its own title.
  Action("mnuCurRep").trigger();
  ASSERT_EQ(printers.jobs.size(), 1u);
  const std::vector<std::string> printed = printers.jobs[0].Texts();
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed[0].rfind(Header() + " -- from: changes.rpt -- Page 1", 0), 0u) << printed[0];
}

// Each update run merges with the old snapshot from that snapshot's first
// record on. Were the old record the first run ended on kept as the second
// run's "record before", Readme.txt (the first run's) and README.TXT (the
// second run's) would look like twins differing in letter case only, and the
// file now named readme.txt would be reported added.
TEST_F(ScanInWindow, ASecondUpdateRunDoesNotSeeTheFirstRunsOldRecord) {
  drive.File("Readme.txt", 1);
  Open();
  InitializeDriveD();
  const std::vector<Line> noChanges{
      {Header(), std::nullopt},
      {" ", std::nullopt},
      {"Total of Files Added = 0.00K", std::nullopt},
      {"Total of Files Deleted = 0.00K", std::nullopt},
      {"Changes to Existing Files = 0.00K", std::nullopt},
      {"Net Change = 0.00", std::nullopt},
  };

  // A rename in letter case only is no change.
  fs::rename(drive.Path("Readme.txt"), drive.Path("README.TXT"));
  DateSnapshot();
  NameReport(Home() + "first.rpt");
  ScanDriveD();
  ASSERT_EQ(PreviewLines(), noChanges);
  ASSERT_NE(ReadFileBytes(Snapshot()).find("\"d:\\\",\"README.TXT\""), std::string::npos);

  fs::rename(drive.Path("README.TXT"), drive.Path("readme.txt"));
  DateSnapshot();
  NameReport(Home() + "second.rpt");
  ScanDriveD();
  EXPECT_EQ(PreviewLines(), noChanges);
  EXPECT_EQ(ReadFileBytes(Home() + "second.rpt"),
            CrLf({Header(), " ", "Total of Files Added = 0.00K", "Total of Files Deleted = 0.00K",
                  "Changes to Existing Files = 0.00K", "Net Change = 0.00K"}));
  EXPECT_NE(ReadFileBytes(Snapshot()).find("\"d:\\\",\"readme.txt\""), std::string::npos);
  EXPECT_TRUE(dialogs.messages.empty());
}

// A disk that is not mounted leaves its folder empty: the window asks before
// that becomes the snapshot, and Enter answers No.
TEST_F(ScanInWindow, AnEmptyDriveIsCommittedOnlyWhenTheUserSaysSo) {
  drive.File("a.txt", 1);
  Open();
  InitializeDriveD();
  const std::string before = ReadFileBytes(Snapshot());
  drive.Remove("a.txt");
  NameReport(Home() + "empty.rpt");
  dialogs.yesNoAnswers.push_back(Answer::No);
  ScanDriveD();
  const std::string situation = "d: (" + drive.Root() +
                                ") has no files now; if the disk is not mounted, mount it and run again.";
  ASSERT_EQ(dialogs.questions.size(), 2u);  // the first made the snapshot
  EXPECT_EQ(dialogs.questions[1], situation + " Make this the new snapshot?");
  EXPECT_EQ(dialogs.preferredAnswers[1], Answer::No);
  EXPECT_EQ(ReadFileBytes(Snapshot()), before);
  EXPECT_EQ(ActionLabel().text(), "Canceled");
  EXPECT_EQ(StatusText(), "Not committed: " + situation);
  EXPECT_TRUE(dialogs.messages.empty());

  NameReport(Home() + "empty.rpt");
  dialogs.yesNoAnswers.push_back(Answer::Yes);
  ScanDriveD();
  EXPECT_EQ(ReadFileBytes(Snapshot()), "");
  EXPECT_EQ(ActionLabel().text(), "Finished");
}

// The outcome says what the message box said during the run.
TEST_F(ScanInWindow, ADamagedSnapshotsOutcomeSaysTheChangesAreNotTrustworthy) {
  drive.File("a.txt", 1);
  drive.File("b.txt", 2);
  Open();
  InitializeDriveD();
  const std::string whole = ReadFileBytes(Snapshot());
  WriteFileBytes(Snapshot(), whole.substr(0, whole.size() - 4));
  NameReport(Home() + "changes.rpt");
  ScanDriveD();
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"oops, read past end"});
  EXPECT_EQ(StatusText(),
            "The old snapshot of d: was damaged at record 2; this run's changes are not trustworthy "
            "and it made a new snapshot.");
  EXPECT_EQ(ReadFileBytes(Snapshot()), whole);
}

TEST_F(ScanInWindow, ANegativeNetChangeIsRed) {
  FillDrive();
  Open();
  InitializeDriveD();
  drive.File("beta/e.txt", 1024);  // shrunk by 1K
  DateSnapshot();
  NameReport(Home() + "changes.rpt");
  ScanDriveD();
  const std::vector<Line> lines = PreviewLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[lines.size() - 2], (Line{"Changes to Existing Files = -1.00K", std::nullopt}));
  EXPECT_EQ(lines.back(), (Line{"Net Change = -1.00", kColourNegativeNet}));
  EXPECT_NE(Report().find("Net Change = -1.00K\r\n"), std::string::npos);
}

TEST_F(ScanInWindow, WithAddsDeletesOffAddedAndDeletedFilesAreNotListed) {
  FillDrive();
  Open();
  InitializeDriveD();
  ChangeDrive();
  DateSnapshot();
  Box("chkAddDel").setChecked(false);
  NameReport(Home() + "changes.rpt");
  ScanDriveD();

  // The totals still count them: the merge and the snapshot are the same.
  const std::vector<Line> expected{
      {Header(), std::nullopt},
      {" ", std::nullopt},
      {"In d:\\beta\\", std::nullopt},
      {"     e.txt Grew from 2.000K to 3.000K", kColourResized},
      {" ", std::nullopt},
      {"Total of Files Added = 2.94K", std::nullopt},
      {"Total of Files Deleted = 0.10K", std::nullopt},
      {"Changes to Existing Files = 1.00K", std::nullopt},
      {"Net Change = 3.84", std::nullopt},
  };
  EXPECT_EQ(PreviewLines(), expected);
  EXPECT_EQ(Report(), CrLf({Header(), " ", "In d:\\beta\\", ".     e.txt Grew from 2.000K to 3.000K", " ",
                            "Total of Files Added = 2.94K", "Total of Files Deleted = 0.10K",
                            "Changes to Existing Files = 1.00K", "Net Change = 3.84K"}));
  EXPECT_NE(ReadFileBytes(Snapshot()).find("\"f.txt\""), std::string::npos);
}

TEST_F(ScanInWindow, ViewInfoOnlyLeavesTheSnapshotAndEndsWithTheRun) {
  FillDrive();
  Open();
  InitializeDriveD();
  ChangeDrive();
  DateSnapshot();
  const std::string snapshot = ReadFileBytes(Snapshot());
  const auto stamp = fs::last_write_time(Snapshot());

  Action("mneInfoOnly").trigger();
  NameReport(Home() + "changes.rpt");
  ScanDriveD();
  const std::vector<Line> first = PreviewLines();
  EXPECT_EQ(first.size(), 17u);
  EXPECT_EQ(ReadFileBytes(Snapshot()), snapshot);
  EXPECT_EQ(fs::last_write_time(Snapshot()), stamp);
  EXPECT_FALSE(Action("mneInfoOnly").isChecked());
  EXPECT_TRUE(Box("chkInitialize").isEnabled());
  EXPECT_EQ(ActionLabel().text(), "Finished");

  // The next run reports the same changes since the same date-time, and commits.
  NameReport(Home() + "changes.rpt");
  ScanDriveD();
  EXPECT_EQ(PreviewLines(), first);
  EXPECT_NE(ReadFileBytes(Snapshot()), snapshot);
}

TEST_F(ScanInWindow, ACancelAtAPauseLeavesTheSnapshotAndBlanksThePreview) {
  SoundsOn();
  FillDrive();
  Open();
  InitializeDriveD();
  ChangeDrive();
  DateSnapshot();
  const std::string snapshot = ReadFileBytes(Snapshot());
  const auto stamp = fs::last_write_time(Snapshot());
  sound.played.clear();

  // Pauses on entry to d:\, d:\beta, d:\beta\gamma and d:\alpha: the Exit
  // click comes as the walk enters d:\alpha, after the files of beta and
  // before the deleted beta\c.txt is seen (the next file tells).
  std::size_t linesAtClick = 0;
  pump.pauses = 0;
  pump.actAtPause = 4;
  pump.action = [&] {
    linesAtClick = Preview().LineCount();
    EXPECT_EQ(Work(), RunState::Going);
    EXPECT_TRUE(ActionLabel().isHidden());
    EXPECT_FALSE(Clock().isHidden());
    EXPECT_TRUE(Button("QuitBut").text().isEmpty());
    EXPECT_TRUE(RunControlsDisabled());
    Button("QuitBut").click();
    EXPECT_EQ(Work(), RunState::Cancel);
    EXPECT_TRUE(window->Work().Token().IsCancelled());
  };
  NameReport(Home() + "changes.rpt");
  ScanDriveD();

  EXPECT_EQ(pump.pauses, 4);                               // nothing more was walked
  EXPECT_EQ(FilesHeldOpen(), std::vector<std::string>{});  // closed as the run unwound
  EXPECT_EQ(linesAtClick, 8u);
  EXPECT_EQ(Preview().LineCount(), linesAtClick);
  EXPECT_EQ(Preview().rowCount(), static_cast<int>(linesAtClick));
  for (const Line& l : PreviewLines()) EXPECT_EQ(l, (Line{"", std::nullopt}));

  EXPECT_EQ(ReadFileBytes(Snapshot()), snapshot);
  EXPECT_EQ(fs::last_write_time(Snapshot()), stamp);
  // No totals: the report ends with the lines written before the click, and
  // says that it is incomplete.
  EXPECT_EQ(Report(), CrLf({Header(), " ", "In d:\\beta\\gamma\\", ".   Added f.txt (2.9K)", " ", "In d:\\beta\\",
                            ".     e.txt Grew from 2.000K to 3.000K", ".   Added d.txt (.0K)", " ",
                            "Incomplete report: the run was stopped before its end."}));
  EXPECT_FALSE(Action("mnuCurRep").isEnabled());

  EXPECT_EQ(ActionLabel().text(), "Canceled");
  EXPECT_EQ(ActionColour(), QColor(255, 0, 0));
  EXPECT_FALSE(ActionLabel().isHidden());
  EXPECT_TRUE(Clock().isHidden());
  EXPECT_EQ(StatusText(), "Operation Canceled at User Request");
  EXPECT_EQ(PlayedCues(), (std::vector<std::string>{"start.wav", "cxl.wav"}));
  EXPECT_EQ(Button("QuitBut").text(), "Exit Quarro");
  EXPECT_EQ(Work(), RunState::Idle);
  EXPECT_TRUE(RunControlsEnabled());
  EXPECT_EQ(programEnded, 0);

  // A second click, once the double-click interval is over, ends the program.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  Button("QuitBut").click();
  EXPECT_EQ(programEnded, 1);
}

TEST_F(ScanInWindow, LongFolderPathsInTheStatusLineLeaveTheWindowsWidthAlone) {
  const std::string name(120, 'n');
  // Enough files that the walk pauses once more after it has shown the
  // deep folder's text.
  const std::string deep = name + "/" + name + "/" + name + "/f";
  for (int i = 0; i < 160; ++i) drive.File(deep + std::to_string(i), 1);
  frmDriveInfo& w = Open();
  w.show();
  QApplication::processEvents();
  const int width = w.width();

  // At every pause the walk's newest folder is shown, and the window has
  // laid itself out again.
  int longest = 0;
  int widest = 0;
  bool elidedWithTooltip = true;
  pump.action = [&] {
    ++pump.actAtPause;
    QTest::qWait(kLiveIntervalMs + 20);
    auto& label = Child<ElidingLabel>("Stat2Text");
    longest = std::max(longest, static_cast<int>(label.text().size()));
    if (label.IsElided() && label.toolTip() != label.text()) elidedWithTooltip = false;
    widest = std::max(widest, w.width());
  };
  pump.actAtPause = 1;
  dialogs.yesNoAnswers.push_back(Answer::Yes);
  ScanDriveD();
  ASSERT_GE(pump.pauses, 4);
  EXPECT_GT(longest, 3 * 120);
  EXPECT_EQ(widest, width);
  EXPECT_EQ(w.width(), width);
  EXPECT_TRUE(elidedWithTooltip);

  // Nor can the window be made so small that it clips its controls.
  w.resize(60, 40);
  QApplication::processEvents();
  EXPECT_GE(w.width(), Button("QuitBut").geometry().right());
  EXPECT_GE(Child<QWidget>("client").height(), Child<QFrame>("DrvSelBox").geometry().bottom());
}

// A file the walk had to leave out is named in the status line at once,
// before the walk goes on to the next folder.
TEST_F(ScanInWindow, AFileThatCannotBeMeasuredIsNamedInTheStatusLine) {
  class RefusingOneFile final : public ForwardingFileSystem {
   public:
    using ForwardingFileSystem::ForwardingFileSystem;
    void List(OpenFolder& folder, FolderListing& out) override {
      real_.List(folder, out);
      std::erase_if(out.files, [&out](const FileInfo& f) {
        if (out.Name(f) != "secret.txt") return false;
        out.LeaveOut(f.name, std::make_error_code(std::errc::permission_denied));
        return true;
      });
    }
  };
  RefusingOneFile refusing(fs);
  otherDoubles = [&refusing](ServiceOverrides& d) { d.fs = &refusing; };
  drive.File("secret.txt", 1);
  drive.File("sub/x.txt", 2);
  Open();
  std::vector<std::string> shown;
  pump.action = [&] {
    ++pump.actAtPause;
    shown.push_back(StatusText());
  };
  pump.actAtPause = 1;
  dialogs.yesNoAnswers.push_back(Answer::Yes);
  ScanDriveD();
  const std::string named = "Cannot measure " + drive.Path("secret.txt") + ": Permission denied; it is left out";
  EXPECT_NE(std::find(shown.begin(), shown.end(), named), shown.end()) << ::testing::PrintToString(shown);
  EXPECT_EQ(ReadFileBytes(Snapshot()).find("secret.txt"), std::string::npos);
}

TEST_F(ScanInWindow, ACancelledInitializeRunCommitsNothingAndShowsNoPreview) {
  FillDrive();
  Open();
  pump.actAtPause = 2;
  pump.action = [&] { Button("QuitBut").click(); };
  dialogs.yesNoAnswers.push_back(Answer::Yes);
  ScanDriveD();
  EXPECT_FALSE(fs::exists(Snapshot()));
  EXPECT_TRUE(PreviewList().isHidden());
  EXPECT_EQ(ActionLabel().text(), "Canceled");
  EXPECT_EQ(Work(), RunState::Idle);
}

TEST_F(ScanInWindow, WithoutASnapshotTheAnswerNoRunsNothing) {
  FillDrive();
  Open();
  dialogs.yesNoAnswers.push_back(Answer::No);
  ScanDriveD();
  EXPECT_EQ(dialogs.questions,
            std::vector<std::string>{"Quarro Has No Data File for d: [test] yet. Create New Data File Now?"});
  EXPECT_FALSE(fs::exists(Snapshot()));
  EXPECT_FALSE(fs::exists(TempSnapshot()));
  EXPECT_TRUE(PreviewList().isHidden());
  EXPECT_EQ(Preview().LineCount(), 0u);
  EXPECT_EQ(Button("QuitBut").text(), "Exit Quarro");
  EXPECT_EQ(Work(), RunState::Idle);
  EXPECT_TRUE(RunControlsEnabled());
  EXPECT_EQ(ActionLabel().text(), "Idle");
}

TEST_F(ScanInWindow, WithoutASnapshotTheAnswerYesInitializes) {
  SoundsOn();
  FillDrive();
  Open();
  sound.played.clear();
  dialogs.yesNoAnswers.push_back(Answer::Yes);
  ScanDriveD();
  ASSERT_TRUE(fs::exists(Snapshot()));
  EXPECT_EQ(ReadFileBytes(Snapshot()), ReadFileBytes(TempSnapshot()));
  EXPECT_NE(ReadFileBytes(Snapshot()).find("\"e.txt\""), std::string::npos);
  EXPECT_TRUE(dialogs.saveRequests.empty());
  EXPECT_TRUE(PreviewList().isHidden());
  EXPECT_EQ(Preview().LineCount(), 0u);
  EXPECT_EQ(ActionLabel().text(), "Done");
  EXPECT_EQ(StatusText(), "Done");
  EXPECT_EQ(PlayedCues(), (std::vector<std::string>{"start.wav", "done.wav"}));
  EXPECT_FALSE(Box("chkInitialize").isChecked());
  EXPECT_EQ(Work(), RunState::Idle);
}

TEST_F(ScanInWindow, InitializeInfoOnlyRebuildsTheSnapshotWithoutAReport) {
  FillDrive();
  Open();
  InitializeDriveD();
  ChangeDrive();
  Box("chkInitialize").setChecked(true);
  ScanDriveD();
  EXPECT_TRUE(dialogs.saveRequests.empty());
  EXPECT_TRUE(dialogs.questions.size() == 1u);  // only the first run's question
  EXPECT_NE(ReadFileBytes(Snapshot()).find("\"f.txt\""), std::string::npos);
  EXPECT_FALSE(Box("chkInitialize").isChecked());
  EXPECT_EQ(ActionLabel().text(), "Done");
  EXPECT_EQ(StatusText(), "Done");
  EXPECT_EQ(Preview().LineCount(), 0u);
}

TEST_F(ScanInWindow, ACancelledSaveDialogChangesNothing) {
  SoundsOn();
  FillDrive();
  Open();
  InitializeDriveD();
  NameReport(Home() + "earlier.rpt");
  ScanDriveD();  // the current report is this one's
  ChangeDrive();
  const std::string snapshot = ReadFileBytes(Snapshot());
  sound.played.clear();
  dialogs.saveRequests.clear();

  ASSERT_EQ(ActionLabel().text(), "Finished");
  dialogs.saveAnswers.push_back(std::nullopt);
  ScanDriveD();
  EXPECT_EQ(dialogs.saveRequests.size(), 1u);
  EXPECT_EQ(ActionLabel().text(), "Canceled");
  EXPECT_EQ(ActionColour(), QColor(255, 0, 0));
  EXPECT_EQ(StatusText(), "Operation Canceled at User Request");
  EXPECT_FALSE(fs::exists(Home() + "changes.rpt"));
  EXPECT_EQ(ReadFileBytes(Snapshot()), snapshot);
  EXPECT_EQ(PlayedCues(), std::vector<std::string>{"cxl.wav"});
  EXPECT_FALSE(PreviewList().isHidden());
  EXPECT_EQ(Preview().LineCount(), 0u);
  EXPECT_EQ(Work(), RunState::Idle);
  EXPECT_TRUE(RunControlsEnabled());

  // "Current Report" still prints the earlier report.
  ASSERT_TRUE(Action("mnuCurRep").isEnabled());
  Action("mnuCurRep").trigger();
  ASSERT_EQ(printers.jobs.size(), 1u);
  ASSERT_FALSE(printers.jobs[0].Texts().empty());
  EXPECT_NE(printers.jobs[0].Texts()[0].find(" -- from: earlier.rpt -- Page 1"), std::string::npos)
      << printers.jobs[0].Texts()[0];
}

TEST_F(ScanInWindow, AFailedUpdateRunClosesItsFilesAndRestoresTheIdleDisplay) {
  FillDrive();
  Open();
  InitializeDriveD();
  const std::string snapshot = ReadFileBytes(Snapshot());
  ASSERT_EQ(ActionLabel().text(), "Done");

  NameReport(Home() + "no/such/folder/changes.rpt");
  ScanDriveD();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].rfind("2 : ", 0), 0u) << dialogs.messages[0];
  // The outcome is this run's, not the previous one's.
  EXPECT_EQ(ActionLabel().text(), "Failed");
  EXPECT_EQ(ActionColour(), QColor(255, 0, 0));
  EXPECT_EQ(StatusText(), dialogs.messages[0].substr(0, dialogs.messages[0].find('\n')));
  EXPECT_EQ(FilesHeldOpen(), std::vector<std::string>{});
  EXPECT_FALSE(ActionLabel().isHidden());
  EXPECT_TRUE(Clock().isHidden());
  EXPECT_FALSE(Child<QTimer>("Timer1").isActive());
  EXPECT_FALSE(Action("mnuCurRep").isEnabled());
  EXPECT_EQ(ReadFileBytes(Snapshot()), snapshot);
  EXPECT_EQ(Work(), RunState::Idle);
  EXPECT_TRUE(RunControlsEnabled());

  // The next run opens its files again.
  NameReport(Home() + "changes.rpt");
  ScanDriveD();
  EXPECT_EQ(ActionLabel().text(), "Finished");
  EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(ScanInWindow, ASnapshotWhoseDateCannotBeReadIsReportedAndTreatedAsPresent) {
  FillDrive();
  Open();
  fs::create_symlink(Snapshot(), Snapshot());  // stat fails with "too many levels of symbolic links"
  NameReport(Home() + "changes.rpt");
  ScanDriveD();
  ASSERT_EQ(dialogs.messages.size(), 2u);
  const std::string loop = std::strerror(ELOOP);
  EXPECT_EQ(dialogs.messages[0], "error " + loop + ": " + Snapshot() + "Called From DriveNamesOf");
  EXPECT_TRUE(dialogs.questions.empty());  // no offer to create one
  EXPECT_EQ(dialogs.saveRequests.size(), 1u);
  // The update run then refuses to open the old snapshot through a link, and says why.
  EXPECT_EQ(dialogs.messages[1], "75 : Path/File access error: " + Snapshot() + " is a link, not a regular file");
  EXPECT_EQ(FilesHeldOpen(), std::vector<std::string>{});
  EXPECT_EQ(Work(), RunState::Idle);
  EXPECT_TRUE(RunControlsEnabled());
}

TEST_F(ScanInWindow, AFailedCommitIsReportedAndKeepsTheOldSnapshot) {
  FillDrive();
  Open();
  InitializeDriveD();
  ChangeDrive();
  const std::string snapshot = ReadFileBytes(Snapshot());
  fs::create_directory(Snapshot() + ".new");  // the copy cannot be written beside the snapshot
  NameReport(Home() + "changes.rpt");
  ScanDriveD();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].rfind(std::to_string(EEXIST) + " : ", 0), 0u) << dialogs.messages[0];
  EXPECT_EQ(ReadFileBytes(Snapshot()), snapshot);
  EXPECT_NE(Report().find("Net Change = "), std::string::npos);  // the report itself is complete
  EXPECT_EQ(FilesHeldOpen(), std::vector<std::string>{});
  EXPECT_FALSE(ActionLabel().isHidden());
  EXPECT_TRUE(Clock().isHidden());
  EXPECT_EQ(Work(), RunState::Idle);
}

TEST_F(ScanInWindow, AProgramFolderThatCannotBeWrittenGivesAMessage) {
  FillDrive();
  Open();
  fs::create_directory(TempSnapshot());  // the temporary snapshot cannot be created
  dialogs.yesNoAnswers.push_back(Answer::Yes);
  ScanDriveD();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "75 : Path/File access error: " + TempSnapshot() + " is a folder, not a regular file");
  EXPECT_FALSE(fs::exists(Snapshot()));
  EXPECT_EQ(FilesHeldOpen(), std::vector<std::string>{});
  EXPECT_FALSE(ActionLabel().isHidden());
  EXPECT_TRUE(Clock().isHidden());
  EXPECT_EQ(Work(), RunState::Idle);
}

TEST_F(ScanInWindow, ClosingTheWindowDuringARunCancelsItThenCloses) {
  frmDriveInfo& w = ShownWithAChangedDrive();
  const std::string snapshot = ReadFileBytes(Snapshot());

  bool closedAtOnce = true;
  pump.pauses = 0;
  pump.actAtPause = 2;
  pump.action = [&] { closedAtOnce = w.close(); };
  NameReport(Home() + "changes.rpt");
  ScanDriveD();

  EXPECT_FALSE(closedAtOnce);  // the close waited for the run to unwind
  EXPECT_EQ(pump.pauses, 2);
  EXPECT_EQ(ActionLabel().text(), "Canceled");
  EXPECT_EQ(ReadFileBytes(Snapshot()), snapshot);
  EXPECT_EQ(programEnded, 0);
  ExpectClosedOnceIdle(w);
}

TEST_F(ScanInWindow, ARunElsewhereHoldingTheFolderIsSaidAndTheWindowStaysIdle) {
  FillDrive();
  Open();
  InitializeDriveD();
  ChangeDrive();
  const std::string snapshot = ReadFileBytes(Snapshot());
  LockAttempt held = fs.TryLock(Home() + kLockFileName);  // a terminal run of the same folder
  ASSERT_NE(held.lock, nullptr);
  const std::size_t messages = dialogs.messages.size();
  NameReport(Home() + "changes.rpt");
  ScanDriveD();
  ASSERT_EQ(dialogs.messages.size(), messages + 1);
  EXPECT_EQ(dialogs.messages.back(), "Another Quarro run is using " + home.Root() + " (process " +
                                         std::to_string(::getpid()) + "); try again when it has finished.");
  EXPECT_EQ(ReadFileBytes(Snapshot()), snapshot);
  EXPECT_FALSE(fs::exists(Home() + "changes.rpt"));
  EXPECT_EQ(Work(), RunState::Idle);
  EXPECT_TRUE(RunControlsEnabled());

  held.lock.reset();
  EXPECT_EQ(FilesHeldOpen(), std::vector<std::string>{});  // the window's run kept nothing open
  NameReport(Home() + "changes.rpt");
  ScanDriveD();
  EXPECT_EQ(ActionLabel().text(), "Finished");
  EXPECT_NE(ReadFileBytes(Snapshot()), snapshot);
}

TEST_F(ScanInWindow, NothingOfTheLastRunsEndStaysInViewWhileTheNextStarts) {
  FillDrive();
  Open();
  InitializeDriveD();
  ASSERT_EQ(ActionLabel().text(), "Done");
  // A run refused because another holds the folder: once its message box
  // has gone, the status line still says why.
  LockAttempt held = fs.TryLock(Home() + kLockFileName);
  ASSERT_NE(held.lock, nullptr);
  NameReport(Home() + "refused.rpt");
  ScanDriveD();
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_EQ(StatusText(), dialogs.messages.back());
  held.lock.reset();

  // While the next run asks for its report's name, neither is shown.
  std::string statusWhileAsked = "(not asked)";
  QString outcomeWhileAsked;
  dialogs.whileSaveDialogOpen = [&] {
    statusWhileAsked = StatusText();
    outcomeWhileAsked = ActionLabel().text();
  };
  NameReport(Home() + "changes.rpt");
  ScanDriveD();
  EXPECT_EQ(statusWhileAsked, "");
  EXPECT_EQ(outcomeWhileAsked, "Idle");
  EXPECT_EQ(ActionLabel().text(), "Finished");
}

TEST_F(ScanInWindow, AStopPressHeldPastTheRunsEndNeitherStopsNorEndsTheProgram) {
  FillDrive();
  Open();
  window->show();
  InitializeDriveD();
  // Pressed with the mouse, or with Space, while the run works; let go once
  // it has ended.
  for (const bool withKey : {false, true}) {
    SCOPED_TRACE(withKey ? "Space" : "mouse");
    QToolButton& stop = Button("QuitBut");
    pump.pauses = 0;
    pump.actAtPause = 1;
    pump.action = [&] { withKey ? QTest::keyPress(&stop, Qt::Key_Space) : QTest::mousePress(&stop, Qt::LeftButton); };
    NameReport(Home() + "changes.rpt");
    ScanDriveD();
    ASSERT_EQ(Work(), RunState::Idle);
    EXPECT_EQ(ActionLabel().text(), "Finished");
    withKey ? QTest::keyRelease(&stop, Qt::Key_Space) : QTest::mouseRelease(&stop, Qt::LeftButton);
    EXPECT_EQ(programEnded, 0);
    EXPECT_EQ(ActionLabel().text(), "Finished");
  }
  // The next whole click on Exit ends the program.
  Button("QuitBut").click();
  EXPECT_EQ(programEnded, 1);
}

TEST_F(ScanInWindow, SigtermDuringARunIsTheExitClickThenTheWindowCloses) {
  frmDriveInfo& w = ShownWithAChangedDrive();
  const std::string snapshot = ReadFileBytes(Snapshot());
  const QuitSignals quit([&w] { CloseFromTheTop(w); });

  pump.pauses = 0;
  pump.actAtPause = 2;
  pump.action = [] {
    ::raise(SIGTERM);
    QCoreApplication::processEvents();  // what the real pump does at a pause
  };
  NameReport(Home() + "changes.rpt");
  ScanDriveD();

  EXPECT_EQ(ActionLabel().text(), "Canceled");
  EXPECT_EQ(ReadFileBytes(Snapshot()), snapshot);
  ExpectClosedOnceIdle(w);
}

// A window shown over the main one (the tree window, a question) runs a
// loop of its own: SIGTERM closes it first, then the main window.
TEST(QuitSignal, ClosesTheWindowsOverTheMainOneFirst) {
  QWidget main;
  main.show();
  QDialog over(&main);
  QDialog overThat(&over);
  const QuitSignals quit([&main] { CloseFromTheTop(main); });
  QTimer::singleShot(0, &over, [&overThat] {
    QTimer::singleShot(0, &overThat, [] { ::raise(SIGTERM); });
    overThat.exec();
  });
  // Should the signal leave them open, the test ends all the same, and fails.
  bool leftOpen = false;
  QTimer::singleShot(10000, &main, [&] {
    leftOpen = over.isVisible();
    overThat.close();
    over.close();
  });
  EXPECT_EQ(over.exec(), QDialog::Rejected);
  EXPECT_FALSE(leftOpen);
  EXPECT_FALSE(overThat.isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&main] { return !main.isVisible(); }));
}

}  // namespace
}  // namespace quarro::test
