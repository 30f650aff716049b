// The main window as people use it from day to day: it comes back where it
// was left, maps folders as drives from its drive panel, filters, copies
// and opens from its preview, and tells a newcomer what to do.
#include <QApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include "platform/drives.h"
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
  EXPECT_EQ(DriveList().count(), 2);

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
  const std::vector<Drive> cliDrives = DiscoverDrives(Home(), {});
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

}  // namespace
}  // namespace quarro::test
