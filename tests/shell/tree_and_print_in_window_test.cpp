// The space tree and the Print menu as the main window offers them.
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QTreeView>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/recording_program_launcher.h"
#include "tests/report/print_doubles.h"
#include "tests/shell/window_fixture.h"
#include "tree/frm_tree.h"

namespace quarro::test {
namespace {

namespace fs = std::filesystem;

// Drives the space tree and the Print menu through the main window, with the user's answers, the
// printer and a run's pauses scripted by the fixture. Answers, pause actions and looks at a modal
// window have to be queued before the click that needs them, because that click returns only once
// the run or window it started is over. A pause action is the way into a run still under way:
// there the tests click Exit or read the buttons. The outcome is then read from the work state,
// the status text, the snapshot and the files still held open.
class TreeAndPrintInWindow : public WindowTest {
 protected:
  frmDriveInfo& OpenWithTreePictures() {
    ShipTreePictures();
    return Open();
  }
  QFrame& TreePanel() const { return Child<QFrame>("picTreeSel"); }
};

TEST_F(TreeAndPrintInWindow, TheTreePanelOpensOverThePreviewAndNevermindLeavesIt) {
  SoundsOn();
  frmDriveInfo& w = OpenWithTreePictures();
  // Qt reports a child of a hidden window as not visible, so the visibility checks below mean
  // something only once the window is shown.
  w.show();
  Action("mnuTree").trigger();
  EXPECT_TRUE(TreePanel().isVisible());
  EXPECT_FALSE(PreviewList().isVisible());
  EXPECT_FALSE(Button("cmdUpdate").isEnabled());
  EXPECT_FALSE(Menu("mnuOptions").isEnabled());
  EXPECT_FALSE(Menu("mnuPrint").isEnabled());
  EXPECT_TRUE(Box("chkAddDel").isEnabled());  // nothing else is switched off
  EXPECT_EQ(Work(), RunState::Start);         // still idle: Exit ends the program

  Button("butTreeCxl").click();
  EXPECT_FALSE(TreePanel().isVisible());
  EXPECT_TRUE(PreviewList().isVisible());
  EXPECT_TRUE(RunControlsEnabled());
  ASSERT_FALSE(PlayedCues().empty());
  EXPECT_EQ(PlayedCues().back(), "cxl.wav");
}

TEST_F(TreeAndPrintInWindow, ADriveWithoutASnapshotAnsweredNoKeepsThePanel) {
  frmDriveInfo& w = OpenWithTreePictures();
  w.show();
  Action("mnuTree").trigger();
  ChooseDrive('d', "drvTree");
  dialogs.yesNoAnswers.push_back(Answer::No);
  Button("butTreeOK").click();
  // Stops here if the question was not asked exactly once, since the next line reads the first
  // entry.
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0], "Quarro Has No Data File for d: [test] yet. Create New Data File Now?");
  EXPECT_FALSE(fs::exists(Snapshot()));
  EXPECT_TRUE(TreePanel().isVisible());
  EXPECT_FALSE(Button("cmdUpdate").isEnabled());
}

TEST_F(TreeAndPrintInWindow, YesBuildsTheSnapshotThenShowsItsTree) {
  drive.File("a/x.txt", 2048);
  drive.File("root.txt", 100);
  frmDriveInfo& w = OpenWithTreePictures();
  w.show();
  Action("mnuTree").trigger();
  ChooseDrive('d', "drvTree");
  dialogs.yesNoAnswers.push_back(Answer::Yes);
  // Starts as true so that a run which never pauses fails the test too, instead of passing because
  // nothing was looked at.
  bool panelLiveDuringRun = true;
  pump.actAtPause = 1;  // the initialize run's first pause
  pump.action = [&] { panelLiveDuringRun = Button("butTreeOK").isEnabled() || Button("butTreeCxl").isEnabled(); };

  std::vector<std::string> nodeTexts;
  // An ASSERT in here leaves only this lambda, not the test; nodeTexts then stays empty and the
  // count checked after the click fails as well.
  WhenAModalWindowOpens([&](QWidget* modal) {
    auto* tree = modal->findChild<QTreeView*>("TreeView1");
    ASSERT_NE(tree, nullptr);
    // Every node, each before its children.
    const QAbstractItemModel* model = tree->model();
    // A stack instead of recursion: the last index pushed is the next one visited, which gives
    // depth-first order.
    std::vector<QModelIndex> pending{model->index(0, 0)};
    while (!pending.empty()) {
      const QModelIndex index = pending.back();
      pending.pop_back();
      nodeTexts.push_back(index.data().toString().toStdString());
      // Children go on last row first, so the first row comes off first: three rows are pushed as
      // 2, 1, 0 and read as 0, 1, 2. A node without children pushes nothing.
      for (int row = model->rowCount(index); row-- > 0;) pending.push_back(model->index(row, 0, index));
    }
  });
  Button("butTreeOK").click();

  EXPECT_TRUE(fs::exists(Snapshot()));
  EXPECT_FALSE(panelLiveDuringRun);  // no second run can start inside the first
  EXPECT_TRUE(Button("butTreeOK").isEnabled());
  EXPECT_EQ(DriveList().currentData(), QVariant(QChar('d')));  // the scan panel's drive follows
  ASSERT_EQ(nodeTexts.size(), 4u);
  EXPECT_EQ(nodeTexts[0], " Click the Plus (+) Sign to View Contents, Click (X) to Exit");
  // A folder's line counts the files directly in it: root.txt alone, 100 bytes, gives 0K and 1
  // File. With a\x.txt included it would be 2148 bytes in 2 files.
  EXPECT_EQ(nodeTexts[2], "    0K, d:\\ (1 File)");
  EXPECT_EQ(nodeTexts[3], "    2K, d:\\a\\ (1 File)");
  // Back to idle after the window has gone.
  EXPECT_EQ(Work(), RunState::TreeIdle);
  EXPECT_EQ(StatusText(), " ");
  EXPECT_EQ(Button("QuitBut").text(), "Exit Quarro");
  EXPECT_FALSE(Clock().isVisible());
  EXPECT_FALSE(ActionLabel().isVisible());
  EXPECT_TRUE(PreviewList().isVisible());
  EXPECT_TRUE(RunControlsEnabled());
  EXPECT_EQ(FilesHeldOpen(), std::vector<std::string>{});
}

TEST_F(TreeAndPrintInWindow, ExitDuringTheTotalsReadCancelsTheTree) {
  // More than the 500 records after which the read first pauses, so the click on Exit lands with
  // records still unread. A snapshot too short to reach a pause would never run the action.
  WriteSnapshotOfFolders(600);
  frmDriveInfo& w = OpenWithTreePictures();
  w.show();
  Action("mnuTree").trigger();
  ChooseDrive('d', "drvTree");
  pump.actAtPause = 1;  // the read's first pause, after 500 records
  pump.action = [&] { Button("QuitBut").click(); };
  bool shown = false;
  // The look is queued and holds a reference to shown, so the events have to be processed before
  // this test returns and the variable is gone.
  WhenAModalWindowOpens([&](QWidget*) { shown = true; });

  Button("butTreeOK").click();

  EXPECT_FALSE(shown);
  EXPECT_EQ(ActionLabel().text(), "Canceled");
  EXPECT_TRUE(ActionLabel().isVisible());
  EXPECT_EQ(Work(), RunState::TreeIdle);
  EXPECT_EQ(StatusText(), " ");
  // Exit during the totals read only cancels the tree, unlike Exit during the initialize run in
  // the next test.
  EXPECT_EQ(programEnded, 0);
  EXPECT_EQ(FilesHeldOpen(), std::vector<std::string>{});
  QApplication::processEvents();  // the queued look at a modal window finds none
}

// The initialize run a tree launch starts leaves Exit as it was: a click on
// it ends the program, and the run stops at its next pause, committing nothing.
TEST_F(TreeAndPrintInWindow, ExitDuringTheTreesInitializeRunEndsTheProgramAndStopsTheRun) {
  drive.File("a/x.txt", 1);
  drive.File("b/y.txt", 1);
  frmDriveInfo& w = OpenWithTreePictures();
  w.show();
  dialogs.yesNoAnswers.push_back(Answer::Yes);
  pump.actAtPause = 1;  // the initialize run's first pause
  pump.action = [&] {
    // The state is checked before the click because it is still the idle one here, although a run
    // is under way; that is why Exit ends the program instead of canceling.
    EXPECT_EQ(Work(), RunState::Start);
    Button("QuitBut").click();
  };
  bool treeShown = false;
  WhenAModalWindowOpens([&](QWidget*) { treeShown = true; });
  ShowTreeOfDriveD();

  EXPECT_EQ(programEnded, 1);
  EXPECT_EQ(pump.pauses, 1);  // the walk went no further
  EXPECT_FALSE(fs::exists(Snapshot()));
  EXPECT_EQ(FilesHeldOpen(), std::vector<std::string>{});
  // Processed before the check, so that a tree window opened late would still be noticed.
  QApplication::processEvents();
  EXPECT_FALSE(treeShown);
}

TEST_F(TreeAndPrintInWindow, TheCurrentReportPrintsUnderItsOwnTitle) {
  drive.File("a.txt", 1);
  OpenWithTreePictures();
  InitializeDriveD();
  // Added after the snapshot was made, so the scan has a change to report.
  drive.File("b.txt", 2048);
  dialogs.saveAnswers.push_back(FileChoice{Home() + "mine.rpt", "mine.rpt"});
  ScanDriveD();
  // Triggering a disabled action does nothing in Qt, so without this check a missing report would
  // show up only as a missing print job.
  ASSERT_TRUE(Action("mnuCurRep").isEnabled());

  Action("mnuCurRep").trigger();

  ASSERT_EQ(printers.jobs.size(), 1u);
  const std::vector<std::string> printed = printers.jobs[0].Texts();
  ASSERT_FALSE(printed.empty());
  // A match at position 0 means the title starts with this text. The title is checked in two
  // pieces because what follows "Since" depends on the run.
  EXPECT_EQ(printed[0].rfind("Disk Activity on d: [test] Since ", 0), 0u);
  EXPECT_NE(printed[0].find(" -- from: mine.rpt -- Page 1"), std::string::npos);
  EXPECT_TRUE(printers.jobs[0].ended);
  EXPECT_EQ(StatusText(), "Report Printed on Test Laser");
  EXPECT_EQ(FilesHeldOpen(), std::vector<std::string>{});
}

TEST_F(TreeAndPrintInWindow, ACancelledPreviousReportPrintsNothing) {
  SoundsOn();
  OpenWithTreePictures();
  Action("mnuPrevRep").trigger();  // no open answer scripted: the user cancels
  // One request shows that the file dialog was reached and canceled, so the empty job list is not
  // just a menu item that did nothing.
  ASSERT_EQ(dialogs.openRequests.size(), 1u);
  EXPECT_EQ(dialogs.openRequests[0].title, "Please Select A Report to Print");
  EXPECT_TRUE(printers.jobs.empty());
  ASSERT_FALSE(PlayedCues().empty());
  EXPECT_EQ(PlayedCues().back(), "cxl.wav");
}

TEST_F(TreeAndPrintInWindow, PrinterOptionsReportThePrinterAndMarginsWhenClosed) {
  // The file has to be there before the window opens. The length is given because the text begins
  // with a zero byte, at which a string built without it would end, leaving it empty.
  WriteFileBytes(Home() + kSettingsFileName,
                 std::string("\0\x88\x13\0\0\0\0\0\0\x4c\x1d\0\0\0\0\0\0", 17) + std::string(8, '\x7f'));
  frmDriveInfo& w = OpenWithTreePictures();
  w.show();
  bool dialogShown = false;
  // The name is compared so that some other modal window, such as a message, does not count as the
  // printer dialog.
  WhenAModalWindowOpens([&](QWidget* modal) { dialogShown = modal->objectName() == "frmSelPrint"; });
  Action("mnuSetup").trigger();
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(StatusText(), "Current Printer is Test Laser, Top = 0.5'', Left = 0.75''");
}

}  // namespace
}  // namespace quarro::test
