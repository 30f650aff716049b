// The main window as people use it from day to day: it comes back where it
// was left, maps folders as drives from its drive panel, filters, copies
// and opens from its preview, and tells a newcomer what to do.
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include "platform/drives.h"
#include "shell/preview_filter.h"
#include "shell/window_memory.h"
#include "tests/shell/window_fixture.h"

namespace quarro::test {
namespace {

namespace fs = std::filesystem;

class WindowInUse : public WindowTest {
 protected:
  // Opens and shows the window, lets it settle, and returns it.
  frmDriveInfo& Show() {
    frmDriveInfo& w = Open();
    w.show();
    QApplication::processEvents();
    return w;
  }
  // Ends the program with Exit, as the user does.
  void Quit() {
    Button("QuitBut").click();
    window.reset();
  }
};

TEST_F(WindowInUse, TheWindowComesBackWithItsSizePositionAndMaximisedState) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const std::string settingsBefore = fs::exists(Home() + "bstr.bin") ? ReadFileBytes(Home() + "bstr.bin") : "";

  frmDriveInfo& first = Show();
  const QPoint centred = first.pos();
  first.resize(first.width() + 37, first.height() + 23);
  first.move(screen.topLeft() + QPoint(11, 17));
  const QSize size = first.size();
  Quit();

  frmDriveInfo& second = Show();
  EXPECT_EQ(second.size(), size);
  EXPECT_EQ(second.pos(), screen.topLeft() + QPoint(11, 17));
  second.showMaximized();
  QApplication::processEvents();
  Quit();

  frmDriveInfo& third = Show();
  EXPECT_TRUE(third.isMaximized());
  third.showNormal();
  QApplication::processEvents();
  EXPECT_EQ(third.size(), size);  // the size it had before it was maximised
  Quit();

  // A place on a screen that is no longer there is not taken up: the
  // window opens where it opens at first, at the remembered size.
  {
    QSettings store(QString::fromStdString(WindowPlaceFile()), QSettings::IniFormat);
    StoreWindowPlace(
        store, WindowPlace{QRect(screen.right() + 2000, screen.bottom() + 2000, size.width(), size.height()), false});
  }
  frmDriveInfo& fourth = Show();
  EXPECT_EQ(fourth.size(), size);
  EXPECT_EQ(fourth.pos(), centred);

  // The program's own settings file is not where any of this went.
  EXPECT_EQ(fs::exists(Home() + "bstr.bin") ? ReadFileBytes(Home() + "bstr.bin") : "", settingsBefore);
  EXPECT_TRUE(fs::exists(WindowPlaceFile()));
}

TEST(WindowPlace, ATopEdgeThatNoScreenShowsIsOffScreen) {
  const QList<QRect> screens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 768)};
  const struct {
    QRect frame;
    bool on;
  } cases[] = {
      {QRect(100, 100, 500, 400), true},   {QRect(1500, 50, 500, 400), true},  // on the second screen
      {QRect(-460, 10, 500, 400), false},   // only 40 px of it to the left of the first screen
      {QRect(-400, 10, 500, 400), true},    // 100 px showing
      {QRect(100, 790, 500, 400), false},   // its top below the screen's bottom but 10 px
      {QRect(2400, 10, 500, 400), false},   // right of both
      {QRect(1300, 770, 500, 400), false},  // below the shorter second screen
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TopEdgeOnSomeScreen(c.frame, screens), c.on) << c.frame.x() << "," << c.frame.y();
  }
}

TEST(WindowPlace, ARememberedPlaceIsFittedToTheScreenThatShowsIt) {
  const QList<QRect> screens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 768)};
  const QRect centred(390, 200, 500, 400);
  const struct {
    QRect remembered;
    QRect placed;
  } cases[] = {
      {QRect(100, 100, 500, 400), QRect(100, 100, 500, 400)},    // fits: kept as it was
      {QRect(100, 100, 3000, 2000), QRect(0, 0, 1280, 800)},     // larger than its screen: the screen
      {QRect(900, 500, 500, 400), QRect(780, 400, 500, 400)},    // its foot and side past the edge: moved on
      {QRect(1500, 50, 1800, 600), QRect(1280, 50, 1024, 600)},  // on the second screen, cut to its width
      {QRect(2400, 10, 500, 400), QRect(390, 200, 500, 400)},    // off every screen: where it was centred
      {QRect(2400, 10, 2000, 1000), QRect(0, 0, 1280, 800)},     // and no larger than the first screen
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaceOnScreens(c.remembered, centred, screens), c.placed) << c.remembered.x() << "," << c.remembered.y();
  }
}

TEST_F(WindowInUse, AFolderAddedAsADriveIsScannedKeptForTheCliAndRemoved) {
  TempTree mapped;
  mapped.File("notes/a.txt", 10);
  WriteFileBytes(Home() + "drives.txt", "# my folders\nq=/srv/elsewhere\n");
  Show();
  Button("cmdUpdate").click();
  ChooseDrive('d');
  EXPECT_EQ(Child<QLabel>("DriveFolder").text().toStdString(), drive.Root());
  EXPECT_FALSE(Button("RemoveDriveBut").isEnabled());  // d: is not a mapped folder

  // The chooser is cancelled: nothing changes.
  dialogs.folderAnswers.push_back(std::nullopt);
  Button("AddDriveBut").click();
  EXPECT_EQ(ReadFileBytes(Home() + "drives.txt"), "# my folders\nq=/srv/elsewhere\n");
  EXPECT_EQ(DriveList().count(), 3);  // c:, d: and the file's q:

  // The next free letter after c: and d: is e:; the file keeps its lines.
  dialogs.folderAnswers.push_back(mapped.Root());
  Button("AddDriveBut").click();
  EXPECT_EQ(ReadFileBytes(Home() + "drives.txt"), "# my folders\nq=/srv/elsewhere\ne=" + mapped.Root() + "\n");
  EXPECT_EQ(fs::status(Home() + "drives.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(DriveList().currentData().toChar(), QChar('e'));
  EXPECT_EQ(DriveList().findData(QChar('e')), 2);
  EXPECT_EQ(DriveList("drvTree").findData(QChar('e')), 2);
  EXPECT_EQ(Child<QLabel>("DriveFolder").text().toStdString(), mapped.Root());
  EXPECT_TRUE(Button("RemoveDriveBut").isEnabled());
  // The terminal program reads the same list.
  const std::vector<Drive> cliDrives = DiscoverDrives(Home(), {}).drives;
  const Drive* e = FindDrive(cliDrives, 'e');
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->root, mapped.Root());

  // The new drive is scanned like any other.
  dialogs.yesNoAnswers.push_back(Answer::Yes);
  Button("OkSelBut").click();
  EXPECT_TRUE(fs::exists(Home() + "DdfeXDir.ddf"));
  EXPECT_EQ(ActionLabel().text(), "Done");

  // Remove takes it off the lists and out of the file; its snapshot stays.
  Button("cmdUpdate").click();
  ChooseDrive('e');
  Button("RemoveDriveBut").click();
  EXPECT_EQ(ReadFileBytes(Home() + "drives.txt"), "# my folders\nq=/srv/elsewhere\n");
  EXPECT_EQ(DriveList().findData(QChar('e')), -1);
  EXPECT_EQ(DriveList("drvTree").findData(QChar('e')), -1);
  EXPECT_TRUE(fs::exists(Home() + "DdfeXDir.ddf"));
  EXPECT_EQ(dialogs.unexpected, std::vector<std::string>{});
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
}

// "Exclusions…" edits the chosen drive's list by the keyboard alone: Return
// adds, a refused pattern says why, Delete removes the chosen one, Escape
// closes. The next run leaves out what the list holds, says so in the status
// line, and is not to be edited while it goes.
TEST_F(WindowInUse, TheExclusionsDialogEditsTheDrivesListAndTheNextRunHonoursIt) {
  drive.File("src/a.c", 10);
  drive.File("cache/x", 2048);
  Show();
  InitializeDriveD();
  Button("cmdUpdate").click();
  ChooseDrive('d');

  struct Seen {
    std::vector<QString> afterAdds, afterDelete;
    QString refused;
    bool closed = false;
  } seen;
  QTimer::singleShot(0, [&seen] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    // The keys go to the dialog as a window manager hands them, not to the
    // drive panel's own Return and Escape.
    QApplication::setActiveWindow(dialog);
    if (!QTest::qWaitForWindowActive(dialog)) {
      dialog->reject();
      return;
    }
    auto* edit = dialog->findChild<QLineEdit*>("txtExclusion");
    auto* list = dialog->findChild<QListWidget*>("lstExclusions");
    const auto items = [list] {
      std::vector<QString> texts;
      texts.reserve(static_cast<std::size_t>(list->count()));
      for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text());
      return texts;
    };
    for (const char* typed : {"cache/", "[x", "*.tmp"}) {
      edit->clear();
      QTest::keyClicks(edit, typed);
      QTest::keyClick(edit, Qt::Key_Return);
      if (std::string(typed) == "[x") seen.refused = dialog->findChild<QLabel*>("lblExclusionProblem")->text();
    }
    seen.afterAdds = items();
    list->setFocus();
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Delete);
    seen.afterDelete = items();
    QTest::keyClick(dialog, Qt::Key_Escape);
    seen.closed = !dialog->isVisible();
    if (!seen.closed) dialog->reject();
  });
  Button("ExclusionsBut").click();
  EXPECT_EQ(seen.afterAdds, (std::vector<QString>{"cache/", "*.tmp"}));
  EXPECT_EQ(seen.refused, "[x cannot be a pattern: it has a [ with no ] to close it");
  EXPECT_EQ(seen.afterDelete, std::vector<QString>{"cache/"});
  EXPECT_TRUE(seen.closed);
  EXPECT_EQ(ReadFileBytes(Home() + "exclude-d.txt"), "cache/\n");
  EXPECT_EQ(fs::status(Home() + "exclude-d.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  bool offeredWhileRunning = true;
  pump.pauses = 0;
  pump.actAtPause = 1;
  pump.action = [&] { offeredWhileRunning = Button("ExclusionsBut").isEnabled(); };
  dialogs.saveAnswers.push_back(FileChoice{Home() + "r.rpt", "r.rpt"});
  Button("OkSelBut").click();
  EXPECT_FALSE(offeredWhileRunning);
  EXPECT_TRUE(Button("ExclusionsBut").isEnabled());
  EXPECT_EQ(StatusText(), "Finished Updating; exclusions left out 1 folder");
  EXPECT_EQ(ReadFileBytes(Home() + "r.rpt").find("Deleted x"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(Snapshot()).find("cache"), std::string::npos);
  EXPECT_EQ(dialogs.unexpected, std::vector<std::string>{});
}

TEST_F(WindowInUse, ADriveListChangedOutsideTheWindowIsPickedUpWhileIdle) {
  TempTree mapped;
  Show();
  ASSERT_EQ(DriveList().findData(QChar('q')), -1);
  // An editor writes the file; then takes the line out again.
  WriteFileBytes(Home() + "drives.txt", "q=" + mapped.Root() + "\n");
  EXPECT_TRUE(QTest::qWaitFor([&] { return DriveList().findData(QChar('q')) >= 0; }, 5000));
  EXPECT_GE(DriveList("drvTree").findData(QChar('q')), 0);
  WriteFileBytes(Home() + "drives.txt", "# none\n");
  EXPECT_TRUE(QTest::qWaitFor([&] { return DriveList().findData(QChar('q')) < 0; }, 5000));
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
}

TEST_F(WindowInUse, TheKeyboardAloneWorksTheButtonsAndThePanels) {
  Show();
  QFrame& drivePanel = Child<QFrame>("DrvSelBox");
  QFrame& treePanel = Child<QFrame>("picTreeSel");
  // Return on a focused Find Changes opens the drive panel; Escape there
  // cancels it, as Nevermind's Escape does in the tree's panel.
  QTest::keyClick(&Button("cmdUpdate"), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !drivePanel.isHidden(); }, 2000));
  QTest::keyClick(&DriveList(), Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return drivePanel.isHidden(); }, 2000));
  Action("mnuTree").trigger();
  ASSERT_FALSE(treePanel.isHidden());
  QTest::keyClick(&DriveList("drvTree"), Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return treePanel.isHidden(); }, 2000));

  // Return in the drive panel continues with the chosen drive: d: has no
  // snapshot yet, and its question comes.
  Button("cmdUpdate").click();
  ChooseDrive('d');
  dialogs.yesNoAnswers.push_back(Answer::No);
  QTest::keyClick(&DriveList(), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.questions.size() == 1; }, 2000));

  // Return on a focused Exit ends the program.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  QTest::keyClick(&Button("QuitBut"), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return programEnded == 1; }, 2000));
}

TEST_F(WindowInUse, ADriveListInPlaceOfALinkIsNotWrittenThrough) {
  TempTree mapped;
  WriteFileBytes(Home() + "real-list.txt", "x=/kept\n");
  fs::create_symlink(Home() + "real-list.txt", Home() + "drives.txt");
  Show();
  Button("cmdUpdate").click();
  dialogs.folderAnswers.push_back(mapped.Root());
  Button("AddDriveBut").click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].find("drives.txt"), std::string::npos) << dialogs.messages[0];
  EXPECT_EQ(ReadFileBytes(Home() + "real-list.txt"), "x=/kept\n");
  EXPECT_TRUE(fs::is_symlink(Home() + "drives.txt"));
  EXPECT_EQ(DriveList().findData(QChar('e')), -1);
}

// The preview of an update run with changes in three folders.
const std::vector<std::string> kPreview = {
    "Disk Activity on d: [test] Since 2/3/01 4:05:06 AM",  // 0
    " ",                                                   // 1
    "In d:\\beta\\gamma\\",                                // 2
    "     Added f.txt (2.9K)",                             // 3
    " ",                                                   // 4
    "In d:\\beta\\",                                       // 5
    "     e.txt Grew from 2.000K to 3.000K",               // 6
    "     Added d.txt (.0K)",                              // 7
    " ",                                                   // 8
    "In d:\\",                                             // 9
    "     Added b.txt (.0K)",                              // 10
    " ",                                                   // 11
    "Total of Files Added = 2.9K",                         // 12
    "Total of Files Deleted = .0K",                        // 13
    "Changes to Existing Files = 1.0K",                    // 14
    "Net Change = 3.9",                                    // 15
};

TEST(PreviewFind, KeepsTheMatchingLinesWithTheirFoldersAndTheClosingLines) {
  std::string text;
  std::vector<std::size_t> ends;
  for (const std::string& line : kPreview) {
    text += line;
    ends.push_back(text.size());
  }
  const PreviewLinesView lines{text, ends};
  const std::vector<std::uint32_t> closing = {11, 12, 13, 14, 15};
  const auto with = [&closing](std::vector<std::uint32_t> rows) {
    rows.insert(rows.end(), closing.begin(), closing.end());
    return rows;
  };
  const struct {
    const char* needle;
    std::vector<std::uint32_t> rows;
    std::size_t matches;
  } cases[] = {
      {"added", with({1, 2, 3, 4, 5, 7, 8, 9, 10}), 3},  // the totals' "Added" is not counted
      {"E.TXT", with({4, 5, 6}), 1},                     // either case
      {"beta", with({1, 2, 4, 5}), 2},                   // folder lines match as themselves
      {"Since", with({0}), 1},
      {"K)", with({1, 2, 3, 4, 5, 7, 8, 9, 10}), 3},
      {"zzz", closing, 0},
  };
  for (const auto& c : cases) {
    const PreviewFilter found = FilterPreview(lines, c.needle);
    EXPECT_EQ(found.rows, c.rows) << c.needle;
    EXPECT_EQ(found.matches, c.matches) << c.needle;
  }

  EXPECT_EQ(FolderLineOf(lines, 7), std::optional<std::size_t>(5));
  EXPECT_EQ(FolderLineOf(lines, 3), std::optional<std::size_t>(2));
  for (const std::size_t notAChange : {0u, 2u, 11u, 12u, 99u}) EXPECT_EQ(FolderLineOf(lines, notAChange), std::nullopt);
}

TEST_F(WindowInUse, ThePreviewFiltersCopiesAndOpensTheFolderOfAChange) {
  drive.File("alpha/one.txt", 1);
  drive.File("beta/two.txt", 1);
  frmDriveInfo& w = Show();
  InitializeDriveD();
  drive.File("alpha/new-x.txt", 1);
  drive.File("beta/other.txt", 1);
  dialogs.saveAnswers.push_back(FileChoice{Home() + "changes.rpt", "changes.rpt"});
  ScanDriveD();
  ASSERT_FALSE(PreviewList().isHidden());
  const int allRows = Preview().rowCount();
  ASSERT_EQ(allRows, 12);  // title, two folders of one change, closing lines
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

  QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
  ASSERT_FALSE(Child<QFrame>("FindBar").isHidden());
  EXPECT_EQ(QApplication::focusWidget(), &Child<QLineEdit>("FindText"));
  QTest::keyClicks(QApplication::focusWidget(), "NEW-x");
  const auto shown = [this] {
    std::vector<std::string> rows;
    for (int r = 0; r < Preview().rowCount(); ++r) rows.push_back(Preview().index(r).data().toString().toStdString());
    return rows;
  };
  const std::vector<std::string> found = shown();
  ASSERT_EQ(found.size(), 8u);
  EXPECT_EQ(found[1], "In d:\\alpha\\");
  EXPECT_NE(found[2].find("Added new-x.txt"), std::string::npos) << found[2];
  EXPECT_EQ(found[4].rfind("Total of Files Added", 0), 0u) << found[4];
  EXPECT_EQ(Child<QLabel>("FindCount").text(), "1 matching line");

  // Selected lines are copied as shown.
  PreviewList().setFocus();
  QTest::keyClick(&PreviewList(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&PreviewList(), Qt::Key_C, Qt::ControlModifier);
  std::string copied;
  for (const std::string& row : found) copied += row + "\n";
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), copied);

  // The menu of the change line opens its folder through the launcher.
  const QModelIndex change = Preview().index(2);
  QTimer::singleShot(0, [] {
    QWidget* menu = QApplication::activePopupWidget();
    if (menu == nullptr) return;
    auto* open = menu->findChild<QAction*>("PreviewOpenFolder");
    if (open != nullptr && open->isEnabled()) open->trigger();
    menu->close();
  });
  emit PreviewList().customContextMenuRequested(PreviewList().visualRect(change).center());
  EXPECT_EQ(launcher.opened, std::vector<std::string>{drive.Root() + "/alpha"});

  // Esc closes the bar and every line is back.
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  Child<QLineEdit>("FindText").setFocus();
  QTest::keyClick(&Child<QLineEdit>("FindText"), Qt::Key_Escape);
  EXPECT_TRUE(Child<QFrame>("FindBar").isHidden());
  EXPECT_EQ(Preview().rowCount(), allRows);
}

TEST_F(WindowInUse, UntilTheFirstRunANewcomerReadsWhatToDo) {
  Show();
  QLabel& intro = Child<QLabel>("lblIntro");
  EXPECT_FALSE(intro.isHidden());
  for (const char* words : {"Find Changes", "first run", "snapshot", "drives.txt"}) {
    EXPECT_TRUE(intro.text().contains(QString::fromLatin1(words))) << words;
  }
  // The drive panel takes its place while open, and gives it back.
  Button("cmdUpdate").click();
  EXPECT_TRUE(intro.isHidden());
  Button("CxlSelBut").click();
  EXPECT_FALSE(intro.isHidden());

  dialogs.yesNoAnswers.push_back(Answer::Yes);
  ScanDriveD();
  EXPECT_TRUE(intro.isHidden());
  Button("cmdUpdate").click();
  Button("CxlSelBut").click();
  EXPECT_TRUE(intro.isHidden());
}

}  // namespace
}  // namespace quarro::test
