// Makes the pictures of the main window for the documentation: a drive d:
// in a temporary folder gets a snapshot, changes, and an update run through
// the window; the window is then saved as a PNG. Run it on a display (Xvfb):
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/quarro_window_shot docs/main-window.png
//
// A second argument picks another moment: "panel" (the drive choice open),
// "busy" (in the middle of the walk), "cancelled" (after Exit during the
// walk), "about" (the About box), "help" (the help viewer at topic 1) or
// "space" ("Where Did the Space Go?" after two more updates, for
// docs/space-window.png) or "spacemap" (its growth map, on a drive with more
// files that did not change, for docs/space-window-map.png).
// Three more are taken from the screen with the window's frame, under a
// window manager (xvfb-run ... sh -c 'openbox & sleep 1; quarro_window_shot
// OUT.png longpaths'): "longpaths" (after a run on folders with long
// names), "longstatus" (during that run, the long folder in the status
// line), "find" (the find bar filtering the list) and "folderdrive" (the
// drive panel with a folder added as a drive).
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/drives.h"
#include "platform/fixed_us_settings.h"
#include "platform/posix_file_system.h"
#include "platform/qt_help_viewer.h"
#include "platform/recording_sound_player.h"
#include "platform/scripted_dialogs.h"
#include "shell/form_resources.h"
#include "shell/frm_drive_info.h"
#include "shell/services.h"
#include "shell/space_model.h"
#include "shell/space_window.h"
#include "tests/support/temp_tree.h"
#include "tree/map_view.h"

namespace {

constexpr std::int64_t kMay2024 = 1715679000;   // 5/14/24 9:30:00 AM UTC
constexpr std::int64_t kJune2024 = 1717320600;  // 6/2/24 9:30:00 AM UTC

// The window's own pump, which can also act at one of the walk's pauses.
class ShotPump final : public quarro::EventPump {
 public:
  void LetEventsRun() override {
    QCoreApplication::processEvents();
    if (++pauses == actAtPause && action) action();
  }
  int pauses = 0;
  int actAtPause = 0;
  std::function<void()> action;
};

void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s OUT.png [panel|busy|cancelled|about|help]\n", argv[0]);
    return 2;
  }
  const std::string moment = argc == 3 ? argv[2] : "update";
  quarro::InitFormResources();

  quarro::test::TempTree home;
  quarro::test::TempTree space;
  for (const char* asset :
       {"clock1.bmp", "clock2.bmp", "clock3.bmp", "clock4.bmp", "cxl.bmp", "stop.ico", "quarro.hlp"}) {
    std::filesystem::copy_file(std::string(QUARRO_ASSET_DIR) + "/" + asset, home.Path(asset));
  }

  // The drive as it was at the last run.
  space.File("data/letters/bank.txt", 2'310, kMay2024);
  space.File("data/letters/landlord.txt", 1'204, kMay2024);
  space.File("data/letters/old/tax-2019.txt", 5'880, kMay2024);
  space.File("data/letters/old/tax-2020.txt", 6'112, kMay2024);
  space.File("data/photos/2024/beach.jpg", 2'413'870, kMay2024);
  space.File("data/photos/2024/harbour.jpg", 1'988'004, kMay2024);
  space.File("data/projects/budget.xls", 48'640, kMay2024);
  space.File("data/projects/plan.doc", 31'232, kMay2024);
  space.File("data/setup.log", 920, kMay2024);
  if (moment == "spacemap") {
    // Files no run changes, in folders of their own.
    for (int i = 1; i <= 12; ++i) {
      space.File("data/music/album " + std::to_string(1 + i / 7) + "/track " + std::to_string(i) + ".mp3",
                 900'000 + (i * 379'111) % 1'400'000, kMay2024);
    }
    for (int i = 1; i <= 40; ++i) {
      space.File("data/projects/quarro/src/part" + std::to_string(i) + ".cpp", 4'000 + (i * 104'729) % 90'000,
                 kMay2024);
    }
    for (int i = 1; i <= 9; ++i) {
      space.File("data/photos/2023/img_" + std::to_string(4100 + i) + ".jpg", 700'000 + (i * 311'953) % 1'300'000,
                 kMay2024);
    }
  }

  quarro::PosixFileSystem fs;
  quarro::FixedUsSettings regional;
  quarro::ScriptedDialogs dialogs;
  quarro::RecordingSoundPlayer sound;
  quarro::QtHelpViewer help;
  ShotPump pump;

  quarro::ServiceOverrides doubles;
  doubles.fs = &fs;
  doubles.regional = &regional;
  doubles.dialogs = &dialogs;
  doubles.sound = &sound;
  doubles.help = &help;
  doubles.pump = &pump;
  doubles.drives = std::vector<quarro::Drive>{
      quarro::Drive{'d', quarro::DriveText('d', space.Path("data")), space.Path("data")}};
  doubles.endProgram = [] {};
  doubles.windowPlaceFile = home.Path("window-place.ini");
  const std::unique_ptr<quarro::ServiceSet> services = quarro::MakeServices(home.Root() + "/", std::move(doubles));

  quarro::frmDriveInfo window(services->View());
  const auto click = [&window](const char* name) { window.findChild<QToolButton*>(name)->click(); };
  window.show();
  // Taller than at start, so that the whole report fits in the list.
  window.resize(window.width(), window.height() * 3 / 2);
  Settle(300);
  const int widthBefore = window.frameGeometry().width();
  // The window as the screen shows it, frame and all.
  const auto screenShot = [&window] {
    window.move(40, 10);  // the whole frame on the screen
    Settle(500);
    const QRect frame = window.frameGeometry();
    return QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  };
  if (moment == "longpaths" || moment == "longstatus") {
    const std::string deep =
        "data/Zurich office/Customer correspondence 2019-2024/Signed contracts and amendments/Regional offices (north "
        "and east)/";
    space.File(deep + "Quarterly maintenance agreement for the heating plant.pdf", 88'312, kMay2024);
    space.File(deep + "Addendum to the lease of the second floor storage rooms.pdf", 40'960, kMay2024);
  }

  QPixmap shot;
  const auto save = [&] {
    if (!shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      std::exit(1);
    }
  };
  if (moment == "about" || moment == "help") {
    if (moment == "about") {
      window.findChild<QAction*>("hlpAbout")->trigger();
    } else {
      emit window.findChild<QShortcut*>("helpKey")->activated();  // F1
    }
    Settle(500);
    QWidget* top = moment == "about" ? static_cast<QWidget*>(window.findChild<QDialog*>("frmAbout")) : help.Window();
    shot = top->grab();
    save();
    return 0;
  }

  dialogs.yesNoAnswers.push_back(quarro::Answer::Yes);
  click("cmdUpdate");
  click("OkSelBut");

  // What happened since.
  space.File("data/letters/bank.txt", 3'402, kJune2024);
  space.File("data/letters/insurance.txt", 1'877, kJune2024);
  space.Remove("data/letters/old/tax-2019.txt");
  space.File("data/photos/2024/beach.jpg", 1'206'512, kMay2024);
  space.Remove("data/photos/2024/harbour.jpg");
  space.File("data/photos/2024/market.jpg", 884'736, kJune2024);
  space.File("data/projects/plan.doc", 31'232, kJune2024);
  space.File("data/projects/quarro/notes.txt", 4'410, kJune2024);
  if (moment == "longpaths" || moment == "longstatus") {
    const std::string deep =
        "data/Zurich office/Customer correspondence 2019-2024/Signed contracts and amendments/Regional offices (north "
        "and east)/";
    space.File(deep + "Quarterly maintenance agreement for the heating plant.pdf", 91'004, kJune2024);
    space.File(deep + "Letter of intent for the new warehouse at the harbour front, second draft.doc", 23'552,
               kJune2024);
  }
  std::filesystem::last_write_time(
      home.Path("DdfdXDir.ddf"),
      std::filesystem::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{kMay2024}}));

  const std::string report = home.Path("dXReport.rpt");
  dialogs.saveAnswers.push_back(quarro::FileChoice{report, "dXReport.rpt"});
  click("cmdUpdate");
  if (moment == "folderdrive") {
    dialogs.folderAnswers.push_back(space.Path("data/photos"));
    click("AddDriveBut");
    shot = screenShot();
    save();
    return 0;
  }
  if (moment == "panel") {
    Settle(300);
    shot = window.grab();
    save();
    return 0;
  }
  pump.pauses = 0;
  pump.actAtPause = 5;
  pump.action = [&] {
    QTimer* clock = window.findChild<QTimer*>("Timer1");
    QMetaObject::invokeMethod(clock, "timeout");  // two turns of the clock
    QMetaObject::invokeMethod(clock, "timeout");
    Settle(100);
    if (moment == "busy") shot = window.grab();
    if (moment == "cancelled") click("QuitBut");
  };
  if (moment == "longstatus") {
    // At every pause, until the status line shows the deepest folder.
    pump.actAtPause = 1;
    pump.action = [&] {
      ++pump.actAtPause;
      Settle(200);
      const QString status = window.findChild<QLabel*>("Stat2Text")->text();
      if (shot.isNull() && status.contains(QStringLiteral("Regional offices"))) shot = screenShot();
    };
  }
  click("OkSelBut");
  Settle(700);

  if (moment == "space" || moment == "spacemap") {
    // Two more updates, each in a second of its own so that each keeps a
    // history file of its own.
    int run = 0;
    const auto update = [&](const std::function<void()>& change) {
      Settle(1100);
      change();
      const std::string name = "run" + std::to_string(++run) + ".rpt";
      dialogs.saveAnswers.push_back(quarro::FileChoice{home.Path(name), name});
      click("cmdUpdate");
      click("OkSelBut");
      Settle(300);
    };
    update([&] {
      space.File("data/photos/2024/harbour-evening.jpg", 2'913'200, kJune2024);
      space.File("data/projects/quarro/notes.txt", 9'120, kJune2024);
      space.File("data/projects/quarro/screens/main.png", 181'204, kJune2024);
    });
    update([&] {
      space.Remove("data/letters/landlord.txt");
      space.Remove("data/letters/old/tax-2020.txt");
      space.File("data/projects/budget.xls", 12'288, kJune2024);
      space.File("data/photos/2024/beach.mp4", 5'242'880, kJune2024);
    });
    window.findChild<QAction*>("mnuSpace")->trigger();
    auto* spaceWindow = window.findChild<quarro::SpaceWindow*>("frmSpace");
    spaceWindow->SetPeriod(quarro::SpacePeriod::AllHistory);
    spaceWindow->resize(860, 700);
    auto* tree = spaceWindow->findChild<QTreeView*>("SpaceTree");
    tree->expandAll();
    const quarro::SpaceTreeModel& folders = spaceWindow->Folders();
    tree->setCurrentIndex(folders.IndexOfNode(folders.Tree().Find("d:\\photos\\")));
    if (moment == "spacemap") {
      spaceWindow->resize(860, 640);
      spaceWindow->ShowGrowthMap();
      for (int i = 0; i < 100 && spaceWindow->GrowthMap().State() == quarro::MapState::Building; ++i) Settle(50);
    } else {
      spaceWindow->ShowChangesOfCurrent();
    }
    Settle(500);
    shot = spaceWindow->grab();
    save();
    for (const std::string& m : dialogs.messages) std::fprintf(stderr, "message: %s\n", m.c_str());
    return 0;
  }
  if (moment == "find") {
    emit window.findChild<QShortcut*>("findKey")->activated();  // Ctrl+F
    window.findChild<QLineEdit*>("FindText")->setText(QStringLiteral("jpg"));
  }
  if (moment == "longpaths" || moment == "find") {
    shot = screenShot();
    std::fprintf(stderr, "window width before the run %d, after %d\n", widthBefore, window.frameGeometry().width());
  } else if (moment != "busy" && moment != "longstatus") {
    shot = window.grab();
  }
  save();
  for (const std::string& m : dialogs.messages) std::fprintf(stderr, "message: %s\n", m.c_str());
  return 0;
}
