// The space tree and the Print menu as the main window offers them.
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QTreeWidget>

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

class TreeAndPrintInWindow : public WindowTest {
 protected:
  RecordingLauncher launcher;
  FakePrinters printers{{"Test Laser", "Print to PDF File"}, "Test Laser"};

  frmDriveInfo& OpenWithTreeAndPrinters() {
    Ship({"Closedir.bmp", "Opendir.bmp", "results.ico", "results2.ico", "results3.ico"});
    extraServices = [this](ShellServices& s) {
      s.launcher = &launcher;
      s.printers = &printers;
    };
    return Open();
  }

  void ChooseTreeDrive(char letter) {
    for (int i = 0; i < window->drvTree->count(); ++i) {
      if (window->drvTree->itemData(i).toString() == QString(QChar(letter))) window->drvTree->setCurrentIndex(i);
    }
  }

  // Whatever modal window opens next is looked at by `look`, then closed.
  void WhenAModalWindowOpens(std::function<void(QWidget*)> look) {
    QTimer::singleShot(0, [look] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      look(modal);
      modal->close();
    });
  }
};

TEST_F(TreeAndPrintInWindow, TheTreePanelOpensOverThePreviewAndNevermindLeavesIt) {
  SoundsOn();
  frmDriveInfo& w = OpenWithTreeAndPrinters();
  w.show();
  w.mnuTree->trigger();
  EXPECT_TRUE(w.picTreeSel->isVisible());
  EXPECT_FALSE(w.lstPreview->isVisible());
  EXPECT_FALSE(w.cmdUpdate->isEnabled());
  EXPECT_FALSE(w.mnuOptions->menuAction()->isEnabled());
  EXPECT_FALSE(w.mnuPrint->menuAction()->isEnabled());
  EXPECT_TRUE(w.chkAddDel->isEnabled());  // nothing else is switched off
  EXPECT_EQ(w.QuitButState().Tag(), "");  // still idle: Exit ends the program

  w.butTreeCxl->click();
  EXPECT_FALSE(w.picTreeSel->isVisible());
  EXPECT_TRUE(w.lstPreview->isVisible());
  EXPECT_TRUE(RunControlsEnabled());
  ASSERT_FALSE(PlayedCues().empty());
  EXPECT_EQ(PlayedCues().back(), "cxl.wav");
}

TEST_F(TreeAndPrintInWindow, ADriveWithoutASnapshotAnsweredNoKeepsThePanel) {
  frmDriveInfo& w = OpenWithTreeAndPrinters();
  w.show();
  w.mnuTree->trigger();
  ChooseTreeDrive('d');
  dialogs.yesNoAnswers.push_back(Answer::No);
  w.butTreeOK->click();
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0], "Quarro Has No Data File for d: [test] yet. Create New Data File Now?");
  EXPECT_FALSE(fs::exists(Snapshot()));
  EXPECT_TRUE(w.picTreeSel->isVisible());
  EXPECT_FALSE(w.cmdUpdate->isEnabled());
}

TEST_F(TreeAndPrintInWindow, YesBuildsTheSnapshotThenShowsItsTree) {
  drive.File("a/x.txt", 2048);
  drive.File("root.txt", 100);
  frmDriveInfo& w = OpenWithTreeAndPrinters();
  w.show();
  w.mnuTree->trigger();
  ChooseTreeDrive('d');
  dialogs.yesNoAnswers.push_back(Answer::Yes);
  bool panelLiveDuringRun = true;
  pump.actAtPause = 1;  // the initialize run's first pause
  pump.action = [&] { panelLiveDuringRun = w.butTreeOK->isEnabled() || w.butTreeCxl->isEnabled(); };

  std::vector<std::string> nodeTexts;
  WhenAModalWindowOpens([&](QWidget* modal) {
    auto* tree = modal->findChild<QTreeWidget*>("TreeView1");
    ASSERT_NE(tree, nullptr);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) nodeTexts.push_back((*it)->text(0).toStdString());
  });
  w.butTreeOK->click();

  EXPECT_TRUE(fs::exists(Snapshot()));
  EXPECT_FALSE(panelLiveDuringRun);  // no second run can start inside the first
  EXPECT_TRUE(w.butTreeOK->isEnabled());
  EXPECT_EQ(w.SelectedDrive()->letter, 'd');  // the scan panel's drive follows
  ASSERT_EQ(nodeTexts.size(), 4u);
  EXPECT_EQ(nodeTexts[0], " Click the Plus (+) Sign to View Contents, Click (X) to Exit");
  EXPECT_EQ(nodeTexts[2], "    0K, d:\\ (1 File)");
  EXPECT_EQ(nodeTexts[3], "    2K, d:\\a\\ (1 File)");
  // Back to idle after the window has gone.
  EXPECT_EQ(w.QuitButState().Tag(), " ");
  EXPECT_EQ(w.StatusText(), " ");
  EXPECT_EQ(w.QuitBut->text(), "Exit Quarro");
  EXPECT_FALSE(w.imgClock->isVisible());
  EXPECT_FALSE(w.lblAction->isVisible());
  EXPECT_TRUE(w.lstPreview->isVisible());
  EXPECT_TRUE(RunControlsEnabled());
  EXPECT_FALSE(AnyFileOpen());
}

TEST_F(TreeAndPrintInWindow, ExitDuringTheTotalsReadCancelsTheTree) {
  std::string snapshot;
  for (int i = 0; i < 600; ++i) snapshot += "1,\"1/5/98 3:04:05 PM   \",\"d:\\f" + std::to_string(i) + "\\\",\"x\"\r\n";
  WriteFileBytes(Snapshot(), snapshot);
  frmDriveInfo& w = OpenWithTreeAndPrinters();
  w.show();
  w.mnuTree->trigger();
  ChooseTreeDrive('d');
  pump.actAtPause = 1;  // the read's first pause, after 500 records
  pump.action = [&] { w.QuitBut->click(); };
  bool shown = false;
  WhenAModalWindowOpens([&](QWidget*) { shown = true; });

  w.butTreeOK->click();

  EXPECT_FALSE(shown);
  EXPECT_EQ(w.lblAction->text(), "Canceled");
  EXPECT_TRUE(w.lblAction->isVisible());
  EXPECT_EQ(w.QuitButState().Tag(), " ");
  EXPECT_EQ(w.StatusText(), " ");
  EXPECT_EQ(programEnded, 0);
  EXPECT_FALSE(AnyFileOpen());
  QApplication::processEvents();  // the queued look at a modal window finds none
}

TEST_F(TreeAndPrintInWindow, TheCurrentReportPrintsUnderItsOwnTitle) {
  drive.File("a.txt", 1);
  frmDriveInfo& w = OpenWithTreeAndPrinters();
  InitializeDriveD();
  drive.File("b.txt", 2048);
  dialogs.saveAnswers.push_back(FileChoice{Home() + "mine.rpt", "mine.rpt"});
  ScanDriveD();
  ASSERT_TRUE(w.mnuCurRep->isEnabled());

  w.mnuCurRep->trigger();

  ASSERT_EQ(printers.jobs.size(), 1u);
  const std::vector<std::string> printed = printers.jobs[0].Texts();
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed[0].rfind("Disk Activity on d: [test] Since ", 0), 0u);
  EXPECT_NE(printed[0].find(" -- from: mine.rpt -- Page 1"), std::string::npos);
  EXPECT_TRUE(printers.jobs[0].ended);
  EXPECT_EQ(w.StatusText(), "Report Printed on Test Laser");
  EXPECT_FALSE(AnyFileOpen());
}

TEST_F(TreeAndPrintInWindow, ACancelledPreviousReportPrintsNothing) {
  SoundsOn();
  frmDriveInfo& w = OpenWithTreeAndPrinters();
  w.mnuPrevRep->trigger();  // no open answer scripted: the user cancels
  ASSERT_EQ(dialogs.openRequests.size(), 1u);
  EXPECT_EQ(dialogs.openRequests[0].title, "Please Select A Report to Print");
  EXPECT_TRUE(printers.jobs.empty());
  ASSERT_FALSE(PlayedCues().empty());
  EXPECT_EQ(PlayedCues().back(), "cxl.wav");
}

TEST_F(TreeAndPrintInWindow, PrinterOptionsReportThePrinterAndMarginsWhenClosed) {
  WriteFileBytes(Home() + kSettingsFileName,
                 std::string("\0\x88\x13\0\0\0\0\0\0\x4c\x1d\0\0\0\0\0\0", 17) + std::string(8, '\x7f'));
  frmDriveInfo& w = OpenWithTreeAndPrinters();
  w.show();
  bool dialogShown = false;
  WhenAModalWindowOpens([&](QWidget* modal) { dialogShown = modal->objectName() == "frmSelPrint"; });
  w.mnuSetup->trigger();
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(w.StatusText(), "Current Printer is Test Laser, Top = 0.5'', Left = 0.75''");
}

}  // namespace
}  // namespace quarro::test
