// The main window at rest: start-up, its controls, the sound toggle, the
// option boxes and "View Info Only", the clock, help, the About box, the
// Exit button while nothing runs and while a tree is built, and failures
// that escape an event handler.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QHelpEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "platform/api/error.h"
#include "shell/frm_about.h"
#include "shell/guarded_application.h"
#include "tests/shell/window_fixture.h"

namespace quarro::test {
namespace {

const std::string kStoredRecord = std::string("\x01", 1) + std::string("\x88\x13\x00\x00\x00\x00\x00\x00", 8) +
                                  std::string("\x4C\x1D\x00\x00\x00\x00\x00\x00", 8) +
                                  std::string("\x11\x22\x33\x44\x55\x66\x77\x88", 8);

TEST_F(WindowTest, StartUpReadsTheSettingsFileWhateverItsLength) {
  const std::string settingsFile = Home() + "bstr.bin";
  const struct {
    const char* name;
    std::optional<std::string> file;  // nullopt: there is none
    bool soundOn;
  } cases[] = {
      {"missing", std::nullopt, false},
      {"25 bytes, flag 1", kStoredRecord, true},
      {"longer, flag 1", kStoredRecord + "more bytes", true},
      {"25 bytes, flag 2", std::string("\x02", 1) + kStoredRecord.substr(1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(settingsFile);
    if (c.file) WriteFileBytes(settingsFile, *c.file);
    sound.played.clear();

    frmDriveInfo& w = Open();
    EXPECT_EQ(Action("mnuSound").text().toStdString(), c.soundOn ? "Turn Off &Sounds" : "Turn &Sounds On");
    EXPECT_EQ(PlayedCues(), c.soundOn ? std::vector<std::string>{"intro.wav"} : std::vector<std::string>{});
    EXPECT_EQ(ReadFileBytes(settingsFile), c.file.value_or(""));  // read, or created empty; never written
    if (c.file) {
      EXPECT_EQ(w.Settings().topMargin, 5000);
      EXPECT_EQ(w.Settings().leftMargin, 7500);
    } else {
      EXPECT_EQ(w.Settings(), SettingsRec{});
    }
    EXPECT_TRUE(dialogs.messages.empty());
  }
}

TEST_F(WindowTest, StartsWithEveryControlAsDesigned) {
  frmDriveInfo& w = Open();
  EXPECT_EQ(w.objectName(), "frmDriveInfo");
  EXPECT_EQ(w.windowTitle(), "Quarro 95 version 2.0");

  // Captions and tooltips, found by their object names.
  const struct {
    const char* name;
    const char* text;
    const char* tooltip;
  } widgets[] = {
      {"cmdUpdate", "Find Changes", "Begins the Search Process"},
      {"QuitBut", "Exit Quarro", "Stops a Search OR Exits"},
      {"chkAddDel", "Adds / Deletes", "Tells Quarro to Report any New or Deleted Files"},
      {"chkSizeDate", "Size / Timestaps", "Tells Quarro to Check for any Time or Date Changes"},
      {"chkInitialize", "Initialize Info Only",
       "Fastest Way to Update Quarro's Data Base - Current Changes will not be reported"},
      {"OkSelBut", "", "Continue With Search"},
      {"CxlSelBut", "", "No Drive Be Selected / Cancel Search"},
      {"butTreeOK", "", "Continue"},
      {"butTreeCxl", "", "Nevermind"},
  };
  for (const auto& c : widgets) {
    auto* b = w.findChild<QAbstractButton*>(c.name);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->text().toStdString(), c.text) << c.name;
    EXPECT_EQ(b->toolTip().toStdString(), c.tooltip) << c.name;
    EXPECT_TRUE(b->isEnabled()) << c.name;
  }
  EXPECT_TRUE(Box("chkAddDel").isChecked());
  EXPECT_TRUE(Box("chkSizeDate").isChecked());
  EXPECT_FALSE(Box("chkInitialize").isChecked());
  EXPECT_EQ(Clock().toolTip(), "Something to Watch While Quarro is \"On the Beat\"");
  EXPECT_EQ(Child<QStatusBar>("Stat2").toolTip(), "Details Quarro's Acitivity");
  EXPECT_EQ(Child<QLabel>("Label1").text(), "Please Select a Drive to Update / Search");
  EXPECT_EQ(Child<QLabel>("Label2").text(), "Select Drive to View it's Contents");

  // Shown and hidden.
  EXPECT_EQ(ActionLabel().text(), "Idle");
  EXPECT_EQ(ActionColour(), TitleBarColour());
  EXPECT_FALSE(ActionLabel().isHidden());
  for (const char* hidden : {"imgClock", "lstPreview", "DrvSelBox", "picTreeSel"}) {
    EXPECT_TRUE(Child<QWidget>(hidden).isHidden()) << hidden;
  }
  EXPECT_EQ(StatusText(), "");
  EXPECT_EQ(Work(), RunState::Start);

  // Menus.
  const struct {
    const char* name;
    const char* caption;
    bool enabled;
  } items[] = {
      {"mnuCurRep", "Current &Report", false},
      {"mnuPrevRep", "&Previous Report", true},
      {"mnuSetup", "Printer &Options", true},
      {"mnuTree", "Show &Directory Space Tree", true},
      {"mnuSound", "Turn &Sounds On", true},
      {"mneInfoOnly", "Next Run is &View Info Only (Please See Help Topic)", true},
      {"hlpCont", "&Contents", true},
      {"hlpAbout", "&About", true},
  };
  for (const auto& c : items) {
    auto* a = w.findChild<QAction*>(c.name);
    ASSERT_NE(a, nullptr) << c.name;
    EXPECT_EQ(a->text().toStdString(), c.caption) << c.name;
    EXPECT_EQ(a->isEnabled(), c.enabled) << c.name;
  }
  EXPECT_TRUE(Action("mneInfoOnly").isCheckable());
  EXPECT_FALSE(Action("mneInfoOnly").isChecked());
  EXPECT_EQ(Child<QMenu>("mnuPrint").title(), "&Print");
  EXPECT_EQ(Child<QMenu>("mnuOptions").title(), "&Options");
  EXPECT_EQ(Child<QMenu>("mnuHelp").title(), "&Help");

  // The drive lists offer every drive by its drive text.
  ASSERT_EQ(DriveList().count(), 2);
  EXPECT_EQ(DriveList().itemText(1), kDriveText);
  EXPECT_EQ(DriveList("drvTree").itemText(1), kDriveText);

  // The clock timer runs from start-up.
  EXPECT_TRUE(Child<QTimer>("Timer1").isActive());
  EXPECT_EQ(Child<QTimer>("Timer1").interval(), 500);
}

TEST_F(WindowTest, EveryControlStaysWholeFromTheDesignedSizeDownToTheSmallest) {
  frmDriveInfo& w = Open();
  const Twips t(QGuiApplication::primaryScreen()->logicalDotsPerInch());
  w.show();
  QCoreApplication::processEvents();
  // The designed outer size is where the window opens.
  EXPECT_EQ(w.size(), QSize(t.Px(8460), t.Px(6225)));
  Button("cmdUpdate").click();  // the drive panel, the widest of the body's parts
  QCoreApplication::processEvents();

  for (const QSize asked : {QSize(t.Px(8460), t.Px(6225)), QSize(1, 1)}) {
    w.resize(asked);  // the smallest the window takes, for (1, 1)
    QCoreApplication::processEvents();
    SCOPED_TRACE(testing::Message() << w.width() << " x " << w.height());
    // The buttons keep at least their designed size, and no control lies
    // outside the window's body.
    EXPECT_GE(Button("cmdUpdate").width(), t.Px(1575));
    EXPECT_GE(Button("QuitBut").height(), t.Px(855));
    const QWidget& client = Child<QWidget>("client");
    for (const char* name : {"cmdUpdate", "QuitBut", "chkInitialize", "lblAction", "DrvSelBox", "OkSelBut"}) {
      const QWidget& c = Child<QWidget>(name);
      const QRect inClient(c.mapTo(&client, QPoint(0, 0)), c.size());
      EXPECT_TRUE(client.rect().contains(inClient)) << name;
    }
    // Each outcome word fits the corner whole.
    for (const char* word : {"Idle", "Finished", "Canceled", "Failed"}) {
      EXPECT_LE(ActionLabel().fontMetrics().horizontalAdvance(QString::fromLatin1(word)), ActionLabel().width())
          << word;
    }
  }
  // The newcomer's words fit the body whole at the smallest size too.
  Button("CxlSelBut").click();
  QCoreApplication::processEvents();
  const QLabel& intro = Child<QLabel>("lblIntro");
  ASSERT_FALSE(intro.isHidden());
  EXPECT_GE(intro.height(), intro.heightForWidth(intro.width()));
}

TEST_F(WindowTest, ALongPreviewLineCanBeReadToItsEnd) {
  frmDriveInfo& w = Open();
  w.resize(w.minimumSizeHint());
  w.show();
  const std::string longFolder = "In d:\\" + std::string(400, 'x') + "\\end\\";
  w.Host().AddPreviewLine("Disk Activity on d: [test]", std::nullopt);
  w.Host().AddPreviewLine(longFolder, std::nullopt);
  w.Host().ShowPreview();
  QCoreApplication::processEvents();

  // The list scrolls as wide as the line is long.
  QListView& list = PreviewList();
  const QString line = QString::fromStdString(longFolder);
  EXPECT_GE(Preview().LineSize().width(), list.fontMetrics().horizontalAdvance(line));
  EXPECT_GE(list.horizontalScrollBar()->maximum() + list.viewport()->width(),
            list.fontMetrics().horizontalAdvance(line));
  // Its tooltip is the whole line; a line that fits has none.
  const auto tipAt = [&](int row) {
    QToolTip::hideText();
    const QRect at = list.visualRect(Preview().index(row));
    QHelpEvent ask(QEvent::ToolTip, at.center(), list.viewport()->mapToGlobal(at.center()));
    QCoreApplication::sendEvent(list.viewport(), &ask);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tipAt(0), QString());
  EXPECT_EQ(tipAt(1), line);
}

TEST_F(WindowTest, TwoSoundTogglesBringBackTheStoredBytes) {
  const std::string stored = kStoredRecord + "tail";
  WriteFileBytes(Home() + "bstr.bin", stored);
  frmDriveInfo& w = Open();
  sound.played.clear();
  // Since start-up the file has a new top margin (99), which the window's
  // record does not know of yet.
  std::string changed = stored;
  changed.replace(1, 8, std::string("\x63\0\0\0\0\0\0\0", 8));
  WriteFileBytes(Home() + "bstr.bin", changed);

  Action("mnuSound").trigger();
  EXPECT_EQ(Action("mnuSound").text(), "Turn &Sounds On");
  std::string off = changed;
  off[0] = '\0';
  EXPECT_EQ(ReadFileBytes(Home() + "bstr.bin"), off);
  EXPECT_EQ(w.Settings().topMargin, 99);  // the record was reloaded from the file
  EXPECT_TRUE(sound.played.empty());      // the toggle itself plays nothing
  Button("cmdUpdate").click();
  Button("CxlSelBut").click();
  EXPECT_TRUE(sound.played.empty());  // sounds are off

  Action("mnuSound").trigger();
  EXPECT_EQ(Action("mnuSound").text(), "Turn Off &Sounds");
  EXPECT_EQ(ReadFileBytes(Home() + "bstr.bin"), changed);
  EXPECT_TRUE(sound.played.empty());
  Button("cmdUpdate").click();
  Button("CxlSelBut").click();
  EXPECT_EQ(PlayedCues(), std::vector<std::string>{"cxl.wav"});  // sounds are on
}

TEST_F(WindowTest, ASettingsFileThatCannotBeWrittenGivesAMessage) {
  std::filesystem::create_directory(Home() + "bstr.bin");  // a folder where the file should be
  Open();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].find("cannot read or create its settings file " + Home() + "bstr.bin"),
            std::string::npos)
      << dialogs.messages[0];
  EXPECT_EQ(Action("mnuSound").text(), "Turn &Sounds On");
  EXPECT_TRUE(sound.played.empty());

  Action("mnuSound").trigger();
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_NE(dialogs.messages[1].find("cannot write its settings file"), std::string::npos) << dialogs.messages[1];
  // On until the program ends.
  EXPECT_EQ(Action("mnuSound").text(), "Turn Off &Sounds");
  Button("cmdUpdate").click();
  Button("CxlSelBut").click();
  EXPECT_EQ(PlayedCues(), std::vector<std::string>{"cxl.wav"});
}

// Margins off the page are said as the window starts, and the window prints
// with the defaults; the file keeps its bytes.
TEST_F(WindowTest, MarginsOffThePageAreSaidAtStartUpAndTheDefaultsUsed) {
  SettingsRec stored;
  stored.soundOn = 1;
  stored.topMargin = 10000;
  stored.leftMargin = std::int64_t{3} << 60;
  const auto bytes = EncodeSettings(stored);
  const std::string file(bytes.begin(), bytes.end());
  WriteFileBytes(Home() + "bstr.bin", file);
  frmDriveInfo& w = Open();
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"The margins in " + Home() +
                                                       "bstr.bin are outside the page (top 1.0000 in, left "
                                                       "345876451382054.0928 in); the defaults are used."});
  EXPECT_EQ(w.Settings().soundOn, 1);
  EXPECT_EQ(w.Settings().topMargin, 0);
  EXPECT_EQ(w.Settings().leftMargin, 0);
  EXPECT_EQ(ReadFileBytes(Home() + "bstr.bin"), file);
}

// The drive list's lines that cannot be taken are said once, in one box, as
// the window starts; the drives of its other lines are offered.
TEST_F(WindowTest, TheDriveListsLinesThatCannotBeTakenAreSaidOnceAtStartUp) {
  WriteFileBytes(Home() + "drives.txt", "q=data/x\nr=" + drive.Root() + "\n");
  otherDoubles = [](ServiceOverrides& d) { d.drives.reset(); };
  Open();
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Quarro leaves out these lines of its drive list:\n" + Home() +
                                                       "drives.txt line 1: the folder must be a full path: data/x"});
  EXPECT_GE(DriveList().findData(QChar('r')), 0);
  EXPECT_LT(DriveList().findData(QChar('q')), 0);
}

TEST_F(WindowTest, InitializeInfoOnlyHidesTheOtherBoxesAndTheyUncheckIt) {
  Open();
  QCheckBox& addDel = Box("chkAddDel");
  QCheckBox& sizeDate = Box("chkSizeDate");
  QCheckBox& initialize = Box("chkInitialize");
  sizeDate.setChecked(false);
  initialize.setChecked(true);
  EXPECT_TRUE(addDel.isHidden());
  EXPECT_TRUE(sizeDate.isHidden());

  initialize.setChecked(false);
  EXPECT_FALSE(addDel.isHidden());
  EXPECT_FALSE(sizeDate.isHidden());
  EXPECT_TRUE(addDel.isChecked());  // each keeps its own state
  EXPECT_FALSE(sizeDate.isChecked());

  // Becoming checked unchecks "Initialize Info Only"; becoming unchecked does nothing.
  initialize.setChecked(true);
  sizeDate.setChecked(true);
  EXPECT_FALSE(initialize.isChecked());
  EXPECT_FALSE(sizeDate.isHidden());
  initialize.setChecked(true);
  addDel.setChecked(false);
  EXPECT_TRUE(initialize.isChecked());
  addDel.setChecked(true);
  EXPECT_FALSE(initialize.isChecked());
}

TEST_F(WindowTest, ViewInfoOnlyUnchecksAndDisablesInitializeInfoOnly) {
  Open();
  QAction& infoOnly = Action("mneInfoOnly");
  QCheckBox& initialize = Box("chkInitialize");
  initialize.setChecked(true);

  infoOnly.trigger();
  EXPECT_TRUE(infoOnly.isChecked());
  EXPECT_FALSE(initialize.isChecked());
  EXPECT_FALSE(initialize.isEnabled());
  EXPECT_FALSE(Box("chkAddDel").isHidden());
  EXPECT_FALSE(Box("chkSizeDate").isHidden());

  infoOnly.trigger();
  EXPECT_FALSE(infoOnly.isChecked());
  EXPECT_TRUE(initialize.isEnabled());
  EXPECT_FALSE(initialize.isChecked());

  // Leaving the drive panel enables the box again even while the option holds.
  infoOnly.trigger();
  Button("cmdUpdate").click();
  EXPECT_FALSE(initialize.isEnabled());
  Button("CxlSelBut").click();
  EXPECT_TRUE(initialize.isEnabled());
  EXPECT_TRUE(infoOnly.isChecked());
}

TEST_F(WindowTest, TheClockShowsItsFramesInTurnAndAMissingOneEmpty) {
  Ship({"clock1.bmp", "clock2.bmp", "clock4.bmp"});  // clock3.bmp is missing
  Open();
  const QImage frames[4] = {QImage(QString::fromStdString(Home() + "clock1.bmp")),
                            QImage(QString::fromStdString(Home() + "clock2.bmp")), QImage(),
                            QImage(QString::fromStdString(Home() + "clock4.bmp"))};
  ASSERT_FALSE(frames[0].isNull());
  ASSERT_NE(frames[0], frames[1]);
  QTimer& timer = Child<QTimer>("Timer1");
  for (int tick = 1; tick <= 9; ++tick) {
    ASSERT_TRUE(QMetaObject::invokeMethod(&timer, "timeout"));  // as if half a second had passed
    const int frame = (tick - 1) % 4;
    EXPECT_EQ(Clock().pixmap().toImage().convertToFormat(QImage::Format_RGB32),
              frames[frame].convertToFormat(QImage::Format_RGB32))
        << "tick " << tick;
    EXPECT_EQ(Clock().pixmap().isNull(), frame == 2) << "tick " << tick;
  }
}

TEST_F(WindowTest, ExitEndsTheProgramInEveryIdleState) {
  const struct {
    const char* name;
    std::function<void()> reach;
    RunState state;
  } cases[] = {
      {"nothing run yet", [] {}, RunState::Start},
      {"after a scan run",
       [this] {
         dialogs.yesNoAnswers.push_back(Answer::No);  // no snapshot, none made
         ScanDriveD();
       },
       RunState::Idle},
      {"after a tree was shown",
       [this] {
         WriteSnapshotOfFolders(3);
         WhenAModalWindowOpens([](QWidget*) {});
         ShowTreeOfDriveD();
       },
       RunState::TreeIdle},
  };
  ShipTreePictures();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frmDriveInfo& w = Open();
    w.show();
    c.reach();
    ASSERT_EQ(Work(), c.state);
    programEnded = 0;
    Button("QuitBut").click();
    EXPECT_EQ(programEnded, 1);
    EXPECT_EQ(FilesHeldOpen(), std::vector<std::string>{});
    // The program is ending: the window closes without ending it again.
    EXPECT_TRUE(w.close());
    EXPECT_EQ(programEnded, 1);
  }
}

TEST_F(WindowTest, ADoubleClickOnStopCancelsTheRunAndLeavesTheProgramRunning) {
  drive.File("a/x.txt", 1);
  drive.File("b/y.txt", 1);
  frmDriveInfo& w = Open();
  w.show();
  pump.actAtPause = 1;
  pump.action = [&] {
    // Both clicks of a double-click arrive while the run is still paused.
    QTest::mouseClick(&Button("QuitBut"), Qt::LeftButton);
    QTest::mouseDClick(&Button("QuitBut"), Qt::LeftButton);
    QTest::mouseRelease(&Button("QuitBut"), Qt::LeftButton);
    EXPECT_EQ(Work(), RunState::Cancel);
    EXPECT_EQ(programEnded, 0);
  };
  dialogs.yesNoAnswers.push_back(Answer::Yes);
  ScanDriveD();
  EXPECT_EQ(pump.pauses, 1);
  EXPECT_FALSE(std::filesystem::exists(Snapshot()));
  EXPECT_EQ(FilesHeldOpen(), std::vector<std::string>{});
  EXPECT_EQ(ActionLabel().text(), "Canceled");

  // The second click of a double-click can also come just after the run
  // has unwound; once the double-click interval has passed, Exit ends.
  QTest::mouseClick(&Button("QuitBut"), Qt::LeftButton);
  EXPECT_EQ(programEnded, 0);
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  QTest::mouseClick(&Button("QuitBut"), Qt::LeftButton);
  EXPECT_EQ(programEnded, 1);
  EXPECT_TRUE(w.close());
  EXPECT_EQ(programEnded, 1);
}

TEST_F(WindowTest, TheKeyboardFocusNeverFallsOnExit) {
  drive.File("a/x.txt", 1);
  frmDriveInfo& w = Open();
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  Button("cmdUpdate").setFocus();

  // Space on Find Changes opens the drive panel; a second Space goes to
  // the drive list, not to Exit.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  ASSERT_FALSE(Child<QFrame>("DrvSelBox").isHidden());
  EXPECT_EQ(QApplication::focusWidget(), &DriveList());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  DriveList().hidePopup();
  EXPECT_EQ(programEnded, 0);

  // A run started from the keyboard: the focus is nowhere near Exit while
  // it runs, and on Find Changes when it has ended.
  ChooseDrive('d');
  Button("OkSelBut").setFocus();
  QWidget* focusDuringRun = nullptr;
  pump.actAtPause = 1;
  pump.action = [&] { focusDuringRun = QApplication::focusWidget(); };
  dialogs.yesNoAnswers.push_back(Answer::Yes);
  QTest::keyClick(&Button("OkSelBut"), Qt::Key_Space);
  ASSERT_EQ(pump.pauses, 2);
  EXPECT_NE(focusDuringRun, &Button("QuitBut"));
  EXPECT_EQ(QApplication::focusWidget(), &Button("cmdUpdate"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(programEnded, 0);
  EXPECT_EQ(QApplication::focusWidget(), &DriveList());
}

TEST_F(WindowTest, ExitWhileTheDrivePanelIsOpenEndsTheProgram) {
  Open();
  Button("cmdUpdate").click();
  EXPECT_FALSE(Child<QFrame>("DrvSelBox").isHidden());
  EXPECT_TRUE(PreviewList().isHidden());
  EXPECT_TRUE(RunControlsDisabled());
  EXPECT_TRUE(Button("QuitBut").isEnabled());
  Button("QuitBut").click();
  EXPECT_EQ(programEnded, 1);
}

TEST_F(WindowTest, CancellingTheDrivePanelRestoresTheIdleWindow) {
  SoundsOn();
  Open();
  sound.played.clear();
  Button("cmdUpdate").click();
  Button("CxlSelBut").click();
  EXPECT_TRUE(Child<QFrame>("DrvSelBox").isHidden());
  EXPECT_FALSE(PreviewList().isHidden());
  EXPECT_TRUE(RunControlsEnabled());
  EXPECT_EQ(PlayedCues(), std::vector<std::string>{"cxl.wav"});
  EXPECT_EQ(programEnded, 0);
}

TEST_F(WindowTest, ExitDuringATreeBuildShowsTheCancelAndNoTreeWindow) {
  SoundsOn();
  ShipTreePictures();
  WriteSnapshotOfFolders(600);
  frmDriveInfo& w = Open();
  w.show();
  sound.played.clear();
  bool clicked = false;
  pump.actAtPause = 1;  // the totals read's first pause
  pump.action = [&] {
    EXPECT_EQ(Work(), RunState::Tree);
    EXPECT_TRUE(Button("QuitBut").text().isEmpty());  // the busy look
    EXPECT_TRUE(ActionLabel().isHidden());
    EXPECT_FALSE(Clock().isHidden());
    Button("QuitBut").click();
    clicked = true;
    EXPECT_EQ(Work(), RunState::Cancel);
    EXPECT_TRUE(w.Work().Token().IsCancelled());  // the read stops at its next pause
    EXPECT_EQ(ActionLabel().text(), "Canceled");
    EXPECT_EQ(ActionColour(), QColor(255, 0, 0));
    EXPECT_FALSE(ActionLabel().isHidden());
    EXPECT_TRUE(Clock().isHidden());
    EXPECT_EQ(Button("QuitBut").text(), "Exit Quarro");
    EXPECT_EQ(StatusText(), "Operation Canceled at User Request");
    EXPECT_FALSE(PreviewList().isHidden());
    EXPECT_TRUE(RunControlsEnabled());
    EXPECT_EQ(PlayedCues(), std::vector<std::string>{"cxl.wav"});
    EXPECT_EQ(programEnded, 0);
  };
  bool treeShown = false;
  WhenAModalWindowOpens([&](QWidget*) { treeShown = true; });
  ShowTreeOfDriveD();

  EXPECT_TRUE(clicked);
  EXPECT_FALSE(treeShown);
  EXPECT_EQ(pump.pauses, 1);  // nothing more was read
  EXPECT_EQ(Work(), RunState::TreeIdle);
  EXPECT_EQ(programEnded, 0);
  QApplication::processEvents();  // the queued look at a modal window finds none
  EXPECT_FALSE(treeShown);
}

TEST_F(WindowTest, ClosingTheWindowDuringATreeBuildCancelsItThenCloses) {
  ShipTreePictures();
  WriteSnapshotOfFolders(600);
  frmDriveInfo& w = Open();
  w.show();
  bool closedAtOnce = true;
  pump.actAtPause = 1;
  pump.action = [&] {
    closedAtOnce = w.close();
    EXPECT_EQ(ActionLabel().text(), "Canceled");
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isVisible());  // the launch has not ended yet
    EXPECT_EQ(programEnded, 0);
  };
  ShowTreeOfDriveD();
  EXPECT_FALSE(closedAtOnce);

  QElapsedTimer waited;
  waited.start();
  while (w.isVisible() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(programEnded, 1);
}

TEST_F(WindowTest, HelpOpensAtTopicOneAndAtTheContents) {
  frmDriveInfo& w = Open();
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QTest::keyClick(&w, Qt::Key_F1);
  Action("hlpCont").trigger();
  const std::vector<RecordingHelpViewer::Request> expected{{Home() + "quarro.hlp", 1}, {Home() + "quarro.hlp", 0}};
  EXPECT_EQ(help.requests, expected);
}

TEST_F(WindowTest, AnInstalledCopyTakesItsFilesFromTheShareFolderAndKeepsItsDataApart) {
  TempTree share;
  filesFolder = share.Root() + "/";
  SoundsOn();
  Open();
  Action("hlpCont").trigger();
  ASSERT_FALSE(help.requests.empty());
  EXPECT_EQ(help.requests.front().helpFile, filesFolder + "quarro.hlp");
  // The sound flag was read from the data folder's settings; the cue is the share folder's.
  ASSERT_FALSE(sound.played.empty());
  EXPECT_EQ(sound.played.front(), filesFolder + "intro.wav");
  EXPECT_FALSE(std::filesystem::exists(filesFolder + "bstr.bin"));
}

TEST_F(WindowTest, TheAboutBoxIsModelessAndEscClosesIt) {
  frmDriveInfo& w = Open();
  w.show();
  Action("hlpAbout").trigger();
  QPointer<frmAbout> about = w.findChild<frmAbout*>("frmAbout");
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isVisible());
  EXPECT_FALSE(about->isModal());
  EXPECT_EQ(about->windowTitle(), "About Quarro");
  EXPECT_EQ(about->lblTitle->text(), "Quarro 95");
  EXPECT_EQ(about->lblVersion->text(), "Version 2.0");
  EXPECT_TRUE(about->cmdOK->isDefault());

  QTest::keyClick(about, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(about, nullptr);  // closed and discarded

  Action("hlpAbout").trigger();
  QPointer<frmAbout> again = w.findChild<frmAbout*>("frmAbout");
  ASSERT_NE(again, nullptr);
  QTest::keyClick(again, Qt::Key_Return);  // the default button
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(again, nullptr);
}

TEST_F(WindowTest, ClosingTheIdleWindowEndsTheProgram) {
  frmDriveInfo& w = Open();
  w.show();
  EXPECT_TRUE(w.close());
  EXPECT_EQ(programEnded, 1);
}

TEST_F(WindowTest, MissingButtonPicturesLeaveTheButtonsWithout) {
  drive.File("a.txt", 1);
  Open();  // the program folder holds no pictures at all
  QToolButton& exit = Button("QuitBut");
  bool busyIconNull = false;
  QString busyCaption = "not seen";
  pump.action = [&] {
    busyIconNull = exit.icon().isNull();
    busyCaption = exit.text();
  };
  pump.pauses = 0;
  pump.actAtPause = 1;
  InitializeDriveD();
  EXPECT_TRUE(busyIconNull);
  EXPECT_EQ(busyCaption, "");
  EXPECT_EQ(exit.text(), "Exit Quarro");

  Ship({"cxl.bmp", "stop.ico"});
  Box("chkInitialize").setChecked(true);
  pump.pauses = 0;
  ScanDriveD();
  EXPECT_FALSE(busyIconNull);
  EXPECT_EQ(busyCaption, "");
  EXPECT_FALSE(exit.icon().isNull());
  EXPECT_EQ(exit.text(), "Exit Quarro");
}

// A help viewer whose every request fails.
class BrokenHelpViewer final : public HelpViewer {
 public:
  void ShowContents(const std::string&) override { throw std::runtime_error("the help viewer is gone"); }
  void ShowTopic(const std::string&, int) override { throw SystemError(std::errc::io_error, "help file unreadable"); }
};

TEST_F(WindowTest, AFailureThatEscapesAnEventHandlerIsShownAndTheWindowGoesOn) {
  auto* app = dynamic_cast<GuardedApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  std::vector<std::string> shown;
  app->SetFailureReport([&](const std::string& message) { shown.push_back(message); });

  BrokenHelpViewer broken;
  otherDoubles = [&](ServiceOverrides& d) { d.help = &broken; };
  frmDriveInfo& w = Open();
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QTest::keyClick(&w, Qt::Key_F1);
  QTimer::singleShot(0, &w, [&] { Action("hlpCont").trigger(); });
  QCoreApplication::processEvents();
  // An event handler of any other object that fails is caught where the
  // application hands the event over.
  struct FailingObject : QObject {
    bool event(QEvent*) override { throw 42; }
  } failing;
  QEvent poke(QEvent::User);
  QCoreApplication::sendEvent(&failing, &poke);

  EXPECT_EQ(shown, (std::vector<std::string>{std::to_string(EIO) + " : help file unreadable", "the help viewer is gone",
                                             kUnknownFailureText}));
  // The window still answers.
  Button("cmdUpdate").click();
  EXPECT_FALSE(Child<QFrame>("DrvSelBox").isHidden());
  app->SetFailureReport([](const std::string& message) { ADD_FAILURE() << "escaped: " << message; });
}

}  // namespace
}  // namespace quarro::test
