// The main window as people use it from day to day: it comes back where it
// was left, maps folders as drives from its drive panel, filters, copies
// and opens from its preview, and tells a newcomer what to do.
#include <QApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>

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

}  // namespace
}  // namespace quarro::test
