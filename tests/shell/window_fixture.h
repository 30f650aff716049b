// A main window on a temporary program folder and a temporary drive d:,
// wired as the program wires it but with a double for every service:
// scripted dialogs, a recording sound player, help viewer and launcher,
// printers that record their jobs, and an event pump that can act (click
// Exit, close the window) at its n-th pause. The controls are found as the
// user knows them, by their design names.
#pragma once

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fixed_us_settings.h"
#include "platform/posix_file_system.h"
#include "platform/recording_help_viewer.h"
#include "platform/recording_program_launcher.h"
#include "platform/recording_sound_player.h"
#include "platform/scripted_dialogs.h"
#include "settings/settings.h"
#include "shell/frm_drive_info.h"
#include "shell/live_display.h"
#include "shell/preview_model.h"
#include "shell/services.h"
#include "tests/report/print_doubles.h"
#include "tests/support/temp_tree.h"

namespace quarro::test {

class ScriptedPump final : public EventPump {
 public:
  void LetEventsRun() override {
    ++pauses;
    if (pauses == actAtPause && action) action();
  }
  int pauses = 0;
  int actAtPause = 0;  // 0: never
  std::function<void()> action;
};

inline constexpr const char* kDriveText = "d: [test]";

class WindowTest : public ::testing::Test {
 protected:
  TempTree home;
  TempTree drive;
  PosixFileSystem fs;
  FixedUsSettings regional;
  ScriptedDialogs dialogs;
  RecordingSoundPlayer sound;
  RecordingHelpViewer help;
  ScriptedPump pump;
  RecordingLauncher launcher;
  FakePrinters printers{{"Test Laser", "Print to PDF File"}, "Test Laser"};
  int programEnded = 0;
  std::function<void(ServiceOverrides&)> otherDoubles;  // a test's own doubles, set before Open()
  std::string filesFolder;  // when set, the program's own files are here, apart from the data (an installed copy)
  std::unique_ptr<ServiceSet> services;
  std::unique_ptr<frmDriveInfo> window;

  std::string Home() const { return home.Root() + "/"; }
  std::string Snapshot() const { return Home() + "DdfdXDir.ddf"; }
  std::string TempSnapshot() const { return Home() + "ddf.tmp"; }
  // The window's place is kept here, never in the user's own store.
  std::string WindowPlaceFile() const { return Home() + "window-place.ini"; }

  // Copies shipped files from the source tree into the program folder.
  void Ship(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      std::filesystem::copy_file(std::string(QUARRO_ASSET_DIR) + "/" + name, Home() + name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  void ShipTreePictures() { Ship({"Closedir.bmp", "Opendir.bmp", "results.ico", "results2.ico", "results3.ico"}); }

  // A settings file whose sound flag is on, so that every cue is recorded.
  void SoundsOn() { WriteFileBytes(Home() + "bstr.bin", std::string("\x01", 1) + std::string(24, '\0')); }

  frmDriveInfo& Open() {
    window.reset();  // a window goes before the services it was given
    ServiceOverrides doubles;
    doubles.fs = &fs;
    doubles.regional = &regional;
    doubles.dialogs = &dialogs;
    doubles.sound = &sound;
    doubles.help = &help;
    doubles.pump = &pump;
    doubles.launcher = &launcher;
    doubles.printers = &printers;
    doubles.drives = std::vector<Drive>{Drive{'c', "c: [other]", home.Root()}, Drive{'d', kDriveText, drive.Root()}};
    doubles.endProgram = [this] { ++programEnded; };
    doubles.windowPlaceFile = WindowPlaceFile();
    if (otherDoubles) otherDoubles(doubles);
    if (filesFolder.empty()) {
      services = MakeServices(Home(), std::move(doubles));
    } else {
      services = MakeServices(ProgramFolders{Home(), filesFolder, DataFolderSource::UserFolder, true},
                              std::move(doubles));
    }
    window = std::make_unique<frmDriveInfo>(services->View());
    return *window;
  }

  // The one control of the window with this design name.
  template <typename T>
  T& Child(const char* name) const {
    const QList<T*> found = window->findChildren<T*>(QString::fromLatin1(name));
    if (found.size() != 1) {
      throw std::runtime_error(std::string("the window has ") + std::to_string(found.size()) + " controls named " +
                               name);
    }
    return *found.front();
  }
  QToolButton& Button(const char* name) const { return Child<QToolButton>(name); }
  QCheckBox& Box(const char* name) const { return Child<QCheckBox>(name); }
  QAction& Action(const char* name) const { return Child<QAction>(name); }
  QAction& Menu(const char* name) const { return *Child<QMenu>(name).menuAction(); }
  QComboBox& DriveList(const char* name = "Drive1") const { return Child<QComboBox>(name); }
  QLabel& ActionLabel() const { return Child<QLabel>("lblAction"); }
  QLabel& Clock() const { return Child<QLabel>("imgClock"); }
  QListView& PreviewList() const { return Child<QListView>("lstPreview"); }
  PreviewModel& Preview() const { return *qobject_cast<PreviewModel*>(PreviewList().model()); }
  std::string StatusText() const { return Child<QLabel>("Stat2Text").text().toStdString(); }
  RunState Work() const { return window->Work().State(); }

  // Chooses a drive in one of the drive lists, as the user would.
  void ChooseDrive(char letter, const char* list = "Drive1") {
    QComboBox& combo = DriveList(list);
    const int i = combo.findData(QChar(letter));
    ASSERT_GE(i, 0) << letter;
    combo.setCurrentIndex(i);
  }

  // Find Changes, drive d:, continue.
  void ScanDriveD() {
    Button("cmdUpdate").click();
    ChooseDrive('d');
    Button("OkSelBut").click();
  }

  // A snapshot of d: made through the window (no snapshot yet: answer Yes).
  void InitializeDriveD() {
    dialogs.yesNoAnswers.push_back(Answer::Yes);
    ScanDriveD();
    ASSERT_TRUE(std::filesystem::exists(Snapshot()));
  }

  std::vector<std::string> PlayedCues() const {
    std::vector<std::string> names;
    for (const std::string& p : sound.played) names.push_back(p.substr(Home().size()));
    return names;
  }

  std::vector<bool> RunControlStates() const {
    return {Box("chkAddDel").isEnabled(),    Box("chkInitialize").isEnabled(),  Box("chkSizeDate").isEnabled(),
            Button("cmdUpdate").isEnabled(), Action("mneInfoOnly").isEnabled(), Menu("mnuOptions").isEnabled(),
            Menu("mnuPrint").isEnabled()};
  }
  bool RunControlsEnabled() const { return RunControlStates() == std::vector<bool>(7, true); }
  bool RunControlsDisabled() const { return RunControlStates() == std::vector<bool>(7, false); }

  // The files of the program folder and of the drive that this process holds
  // open: a run, a tree load or a print job that has ended holds none.
  std::vector<std::string> FilesHeldOpen() const {
    std::vector<std::string> open;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
      if (ec) continue;
      if (target.rfind(Home(), 0) == 0 || target.rfind(drive.Root() + "/", 0) == 0) open.push_back(target);
    }
    return open;
  }
  bool AnyFileOpen() const { return !FilesHeldOpen().empty(); }

  // Whatever modal window opens next is looked at by `look`, then closed.
  static void WhenAModalWindowOpens(const std::function<void(QWidget*)>& look) {
    QTimer::singleShot(0, [look] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      look(modal);
      modal->close();
    });
  }

  // A snapshot of d: with one folder per record, which the tree's totals
  // read pauses in after its first 500 records.
  void WriteSnapshotOfFolders(int folders) {
    std::string snapshot;
    for (int i = 0; i < folders; ++i) {
      snapshot += "1,\"1/5/98 3:04:05 PM   \",\"d:\\f" + std::to_string(i) + "\\\",\"x\"\r\n";
    }
    WriteFileBytes(Snapshot(), snapshot);
  }

  // Options, Show Directory Space Tree, drive d:, Continue.
  void ShowTreeOfDriveD() {
    Action("mnuTree").trigger();
    ChooseDrive('d', "drvTree");
    Button("butTreeOK").click();
  }

  QColor ActionColour() const { return ActionLabel().palette().color(QPalette::WindowText); }
  // The colour of "Idle", "Done" and "Finished": the active title bar's, as
  // near as the toolkit has it.
  static QColor TitleBarColour() { return QApplication::palette().color(QPalette::Active, QPalette::Highlight); }
};

}  // namespace quarro::test
