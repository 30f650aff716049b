// The main window at rest: start-up, its controls, the sound toggle, the
// option boxes and "View Info Only", the clock, help, the About box and the
// Exit button while nothing runs.
#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "shell/frm_about.h"
#include "tests/shell/window_fixture.h"

namespace quarro::test {
namespace {

const std::string kStoredRecord = std::string("\x01", 1) + std::string("\x88\x13\x00\x00\x00\x00\x00\x00", 8) +
                                  std::string("\x4C\x1D\x00\x00\x00\x00\x00\x00", 8) +
                                  std::string("\x11\x22\x33\x44\x55\x66\x77\x88", 8);

TEST_F(WindowTest, StartUpReadsTheSettingsFileWhateverItsLength) {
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
    std::filesystem::remove(Home() + kSettingsFileName);
    if (c.file) WriteFileBytes(Home() + kSettingsFileName, *c.file);
    sound.played.clear();

    frmDriveInfo& w = Open();
    EXPECT_EQ(w.SoundOn(), c.soundOn);
    EXPECT_EQ(w.mnuSound->text().toStdString(), c.soundOn ? "Turn Off &Sounds" : "Turn &Sounds On");
    EXPECT_EQ(PlayedCues(), c.soundOn ? std::vector<std::string>{"intro.wav"} : std::vector<std::string>{});
    EXPECT_EQ(w.SettingsPath(), Home() + "bstr.bin");
    EXPECT_EQ(ReadFileBytes(Home() + kSettingsFileName), c.file.value_or(""));  // read, never written
    if (c.file) {
      EXPECT_EQ(w.Settings().TopMarg, 5000);
      EXPECT_EQ(w.Settings().LeftMarg, 7500);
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
  EXPECT_EQ(w.HomePath(), Home());
  EXPECT_EQ(w.HelpFile(), Home() + "quarro.hlp");
  EXPECT_FALSE(w.InfoOnly());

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
  EXPECT_TRUE(w.chkAddDel->isChecked());
  EXPECT_TRUE(w.chkSizeDate->isChecked());
  EXPECT_FALSE(w.chkInitialize->isChecked());
  EXPECT_EQ(w.findChild<QLabel*>("imgClock")->toolTip(), "Something to Watch While Quarro is \"On the Beat\"");
  EXPECT_EQ(w.findChild<QStatusBar*>("Stat2")->toolTip(), "Details Quarro's Acitivity");
  EXPECT_EQ(w.findChild<QLabel*>("Label1")->text(), "Please Select a Drive to Update / Search");
  EXPECT_EQ(w.findChild<QLabel*>("Label2")->text(), "Select Drive to View it's Contents");

  // Shown and hidden.
  EXPECT_EQ(w.lblAction->text(), "Idle");
  EXPECT_EQ(ActionColour(), w.TitleBarColour());
  EXPECT_FALSE(w.lblAction->isHidden());
  for (const char* hidden : {"imgClock", "lstPreview", "DrvSelBox", "picTreeSel"}) {
    EXPECT_TRUE(w.findChild<QWidget*>(hidden)->isHidden()) << hidden;
  }
  EXPECT_EQ(w.StatusText(), "");
  EXPECT_EQ(w.QuitButState().Tag(), "");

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
  EXPECT_FALSE(w.mneInfoOnly->isChecked());
  EXPECT_EQ(w.findChild<QMenu*>("mnuPrint")->title(), "&Print");
  EXPECT_EQ(w.findChild<QMenu*>("mnuOptions")->title(), "&Options");
  EXPECT_EQ(w.findChild<QMenu*>("mnuHelp")->title(), "&Help");

  // The drive lists offer every drive by its drive text.
  ASSERT_EQ(w.Drive1->count(), 2);
  EXPECT_EQ(w.Drive1->itemText(1), kDriveText);
  EXPECT_EQ(w.drvTree->itemText(1), kDriveText);

  // The clock timer runs from start-up.
  EXPECT_TRUE(w.Timer1->isActive());
  EXPECT_EQ(w.Timer1->interval(), 500);
}

TEST_F(WindowTest, PlacesAreTwipsAtTheScreensResolution) {
  frmDriveInfo& w = Open();
  const Twips t(QGuiApplication::primaryScreen()->logicalDotsPerInch());
  EXPECT_EQ(w.cmdUpdate->geometry(), QRect(t.Px(240), t.Px(120), t.Px(1575), t.Px(855)));
  EXPECT_EQ(w.Drive1->geometry(), QRect(t.Px(360), t.Px(1080), t.Px(2775), t.Px(315)));
  // Column 0 of the preview is twice the list's width as it was at start-up.
  EXPECT_EQ(w.Preview().LineSize().width(), t.Px(2 * 8775));

  // The list follows the window's outer size from its first showing on.
  w.show();
  w.resize(t.Px(8460), t.Px(6225));
  QCoreApplication::processEvents();
  const QRect frame = w.frameGeometry();
  EXPECT_EQ(w.lstPreview->height(), t.Px(t.FromPx(frame.height()) - 2505));
  EXPECT_EQ(w.lstPreview->width(), t.Px(t.FromPx(frame.width()) - 600));
}

TEST_F(WindowTest, TwoSoundTogglesBringBackTheStoredBytes) {
  const std::string stored = kStoredRecord + "tail";
  WriteFileBytes(Home() + kSettingsFileName, stored);
  frmDriveInfo& w = Open();
  sound.played.clear();
  w.Settings().TopMarg = 99;  // as if the printer options had changed it in memory

  w.mnuSound->trigger();
  EXPECT_FALSE(w.SoundOn());
  EXPECT_EQ(w.mnuSound->text(), "Turn &Sounds On");
  std::string off = stored;
  off[0] = '\0';
  EXPECT_EQ(ReadFileBytes(Home() + kSettingsFileName), off);
  EXPECT_EQ(w.Settings().TopMarg, 5000);  // the record was reloaded from the file

  w.mnuSound->trigger();
  EXPECT_TRUE(w.SoundOn());
  EXPECT_EQ(w.mnuSound->text(), "Turn Off &Sounds");
  EXPECT_EQ(ReadFileBytes(Home() + kSettingsFileName), stored);
  EXPECT_TRUE(sound.played.empty());  // the toggle itself plays nothing
}

TEST_F(WindowTest, ASettingsFileThatCannotBeWrittenGivesAMessage) {
  std::filesystem::create_directory(Home() + kSettingsFileName);  // a folder where the file should be
  frmDriveInfo& w = Open();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].find("cannot read or create its settings file " + Home() + "bstr.bin"),
            std::string::npos)
      << dialogs.messages[0];
  EXPECT_FALSE(w.SoundOn());

  w.mnuSound->trigger();
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_NE(dialogs.messages[1].find("cannot write its settings file"), std::string::npos) << dialogs.messages[1];
  EXPECT_TRUE(w.SoundOn());  // on until the program ends
}

TEST_F(WindowTest, InitializeInfoOnlyHidesTheOtherBoxesAndTheyUncheckIt) {
  frmDriveInfo& w = Open();
  w.chkSizeDate->setChecked(false);
  w.chkInitialize->setChecked(true);
  EXPECT_TRUE(w.chkAddDel->isHidden());
  EXPECT_TRUE(w.chkSizeDate->isHidden());

  w.chkInitialize->setChecked(false);
  EXPECT_FALSE(w.chkAddDel->isHidden());
  EXPECT_FALSE(w.chkSizeDate->isHidden());
  EXPECT_TRUE(w.chkAddDel->isChecked());  // each keeps its own state
  EXPECT_FALSE(w.chkSizeDate->isChecked());

  // Becoming checked unchecks "Initialize Info Only"; becoming unchecked does nothing.
  w.chkInitialize->setChecked(true);
  w.chkSizeDate->setChecked(true);
  EXPECT_FALSE(w.chkInitialize->isChecked());
  EXPECT_FALSE(w.chkSizeDate->isHidden());
  w.chkInitialize->setChecked(true);
  w.chkAddDel->setChecked(false);
  EXPECT_TRUE(w.chkInitialize->isChecked());
  w.chkAddDel->setChecked(true);
  EXPECT_FALSE(w.chkInitialize->isChecked());
}

TEST_F(WindowTest, ViewInfoOnlyUnchecksAndDisablesInitializeInfoOnly) {
  frmDriveInfo& w = Open();
  w.chkInitialize->setChecked(true);

  w.mneInfoOnly->trigger();
  EXPECT_TRUE(w.InfoOnly());
  EXPECT_TRUE(w.mneInfoOnly->isChecked());
  EXPECT_FALSE(w.chkInitialize->isChecked());
  EXPECT_FALSE(w.chkInitialize->isEnabled());
  EXPECT_FALSE(w.chkAddDel->isHidden());
  EXPECT_FALSE(w.chkSizeDate->isHidden());

  w.mneInfoOnly->trigger();
  EXPECT_FALSE(w.InfoOnly());
  EXPECT_FALSE(w.mneInfoOnly->isChecked());
  EXPECT_TRUE(w.chkInitialize->isEnabled());
  EXPECT_FALSE(w.chkInitialize->isChecked());

  // EnableControls enables the box again even while the option holds.
  w.mneInfoOnly->trigger();
  w.DisableControls();
  w.EnableControls();
  EXPECT_TRUE(w.chkInitialize->isEnabled());
  EXPECT_TRUE(w.InfoOnly());
}

TEST_F(WindowTest, TheClockShowsItsFramesInTurnAndAMissingOneEmpty) {
  Ship({"clock1.bmp", "clock2.bmp", "clock4.bmp"});  // clock3.bmp is missing
  frmDriveInfo& w = Open();
  ASSERT_FALSE(w.ClockFrames()[0].isNull());
  EXPECT_TRUE(w.ClockFrames()[2].isNull());
  for (int tick = 1; tick <= 9; ++tick) {
    w.Timer1_Timer();
    const int frame = (tick - 1) % 4 + 1;
    EXPECT_EQ(w.imgClock->pixmap().cacheKey(), w.ClockFrames()[static_cast<std::size_t>(frame - 1)].cacheKey())
        << "tick " << tick;
    EXPECT_EQ(w.imgClock->pixmap().isNull(), frame == 3) << "tick " << tick;
  }
}

TEST_F(WindowTest, ExitEndsTheProgramInEveryIdleState) {
  for (const char* tag : {"", "idle", " ", "cancel"}) {
    SCOPED_TRACE(std::string("tag '") + tag + "'");
    frmDriveInfo& w = Open();
    programEnded = 0;
    w.QuitButState().SetTag(tag);
    w.Files().OpenForWriting(kSlotReport, Home() + "open.rpt");
    w.QuitBut->click();
    EXPECT_EQ(programEnded, 1);
    EXPECT_FALSE(AnyFileOpen());
    EXPECT_TRUE(w.Ending());
  }
}

TEST_F(WindowTest, ExitWhileTheDrivePanelIsOpenEndsTheProgram) {
  frmDriveInfo& w = Open();
  w.cmdUpdate->click();
  EXPECT_FALSE(w.DrvSelBox->isHidden());
  EXPECT_TRUE(w.lstPreview->isHidden());
  EXPECT_TRUE(RunControlsDisabled());
  EXPECT_TRUE(w.QuitBut->isEnabled());
  w.QuitBut->click();
  EXPECT_EQ(programEnded, 1);
}

TEST_F(WindowTest, CancellingTheDrivePanelRestoresTheIdleWindow) {
  SoundsOn();
  frmDriveInfo& w = Open();
  sound.played.clear();
  w.cmdUpdate->click();
  w.CxlSelBut->click();
  EXPECT_TRUE(w.DrvSelBox->isHidden());
  EXPECT_FALSE(w.lstPreview->isHidden());
  EXPECT_TRUE(RunControlsEnabled());
  EXPECT_EQ(PlayedCues(), std::vector<std::string>{"cxl.wav"});
  EXPECT_EQ(programEnded, 0);
}

TEST_F(WindowTest, ATreeCancelClosesTheTreeWindowAndShowsTheCancel) {
  SoundsOn();
  frmDriveInfo& w = Open();
  sound.played.clear();
  int treeClosed = 0;
  QObject::connect(&w, &frmDriveInfo::treeCancelRequested, [&] {
    ++treeClosed;
    EXPECT_TRUE(w.QuitButState().IsCancel());  // the tag turns first
  });
  w.DisableControls();
  w.ShowQuitButBusy();
  w.ShowClock();
  w.QuitButState().SetTag(kTagTree);
  w.QuitBut->click();
  EXPECT_EQ(treeClosed, 1);
  EXPECT_EQ(w.QuitButState().Tag(), "cancel");
  EXPECT_EQ(w.lblAction->text(), "Canceled");
  EXPECT_EQ(ActionColour(), QColor(255, 0, 0));
  EXPECT_FALSE(w.lblAction->isHidden());
  EXPECT_TRUE(w.imgClock->isHidden());
  EXPECT_EQ(w.QuitBut->text(), "Exit Quarro");
  EXPECT_EQ(w.StatusText(), "Operation Canceled at User Request");
  EXPECT_FALSE(w.lstPreview->isHidden());
  EXPECT_TRUE(RunControlsEnabled());
  EXPECT_EQ(PlayedCues(), std::vector<std::string>{"cxl.wav"});
  EXPECT_EQ(programEnded, 0);
}

TEST_F(WindowTest, ClosingTheWindowDuringATreeBuildCancelsItThenCloses) {
  frmDriveInfo& w = Open();
  w.show();
  int treeClosed = 0;
  QObject::connect(&w, &frmDriveInfo::treeCancelRequested, [&] { ++treeClosed; });
  w.QuitButState().SetTag(kTagTree);
  EXPECT_FALSE(w.close());
  EXPECT_EQ(treeClosed, 1);
  EXPECT_EQ(w.lblAction->text(), "Canceled");
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.isVisible());  // the launch has not ended yet
  EXPECT_EQ(programEnded, 0);

  w.QuitButState().SetTag(kTagTreeIdle);  // the tree launch ends
  QElapsedTimer waited;
  waited.start();
  while (w.isVisible() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(programEnded, 1);
  EXPECT_EQ(treeClosed, 1);
}

TEST_F(WindowTest, HelpOpensAtTopicOneAndAtTheContents) {
  frmDriveInfo& w = Open();
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QTest::keyClick(&w, Qt::Key_F1);
  w.hlpCont->trigger();
  const std::vector<RecordingHelpViewer::Request> expected{{Home() + "quarro.hlp", 1}, {Home() + "quarro.hlp", 0}};
  EXPECT_EQ(help.requests, expected);
}

TEST_F(WindowTest, TheAboutBoxIsModelessAndEscClosesIt) {
  frmDriveInfo& w = Open();
  w.show();
  w.hlpAbout->trigger();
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

  w.hlpAbout->trigger();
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
  frmDriveInfo& w = Open();  // the program folder holds no pictures at all
  w.ShowQuitButBusy();
  EXPECT_TRUE(w.QuitBut->icon().isNull());
  EXPECT_EQ(w.QuitBut->text(), "");
  w.ShowQuitButIdle();
  EXPECT_EQ(w.QuitBut->text(), "Exit Quarro");

  Ship({"cxl.bmp", "stop.ico"});
  w.ShowQuitButBusy();
  EXPECT_FALSE(w.QuitBut->icon().isNull());
  w.ShowQuitButIdle();
  EXPECT_FALSE(w.QuitBut->icon().isNull());
}

}  // namespace
}  // namespace quarro::test
