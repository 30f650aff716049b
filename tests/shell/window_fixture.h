// A main window on a temporary program folder and a temporary drive d:,
// with scripted dialogs, a recording sound player and help viewer, and an
// event pump that can act (click Exit, close the window) at its n-th pause.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/fixed_us_settings.h"
#include "platform/posix_file_system.h"
#include "platform/recording_help_viewer.h"
#include "platform/recording_sound_player.h"
#include "platform/scripted_dialogs.h"
#include "shell/frm_drive_info.h"
#include "shell/preview_model.h"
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
  int programEnded = 0;
  std::function<void(ShellServices&)> extraServices;  // services a test adds before Open()
  std::unique_ptr<frmDriveInfo> window;

  std::string Home() const { return home.Root() + "/"; }
  std::string Snapshot() const { return Home() + "DdfdXDir.ddf"; }
  std::string TempSnapshot() const { return Home() + "ddf.tmp"; }

  // Copies shipped files from the source tree into the program folder.
  void Ship(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      std::filesystem::copy_file(std::string(QUARRO_ASSET_DIR) + "/" + name, Home() + name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  // A settings file whose sound flag is on, so that every cue is recorded.
  void SoundsOn() { WriteFileBytes(Home() + kSettingsFileName, std::string("\x01", 1) + std::string(24, '\0')); }

  frmDriveInfo& Open() {
    ShellServices s;
    s.HomePath = Home();
    s.fs = &fs;
    s.regional = &regional;
    s.dialogs = &dialogs;
    s.sound = &sound;
    s.help = &help;
    s.pump = &pump;
    s.drives = {Drive{'c', "c: [other]", home.Root()}, Drive{'d', kDriveText, drive.Root()}};
    s.endProgram = [this] { ++programEnded; };
    if (extraServices) extraServices(s);
    window = std::make_unique<frmDriveInfo>(std::move(s));
    return *window;
  }

  // Find Changes, drive d:, continue.
  void ScanDriveD() {
    window->cmdUpdate->click();
    ASSERT_TRUE(window->SelectDrive('d'));
    window->OkSelBut->click();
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

  bool RunControlsEnabled() const {
    return window->chkAddDel->isEnabled() && window->chkInitialize->isEnabled() &&
           window->chkSizeDate->isEnabled() && window->cmdUpdate->isEnabled() && window->mneInfoOnly->isEnabled() &&
           window->mnuOptions->menuAction()->isEnabled() && window->mnuPrint->menuAction()->isEnabled();
  }
  bool RunControlsDisabled() const {
    return !window->chkAddDel->isEnabled() && !window->chkInitialize->isEnabled() &&
           !window->chkSizeDate->isEnabled() && !window->cmdUpdate->isEnabled() && !window->mneInfoOnly->isEnabled() &&
           !window->mnuOptions->menuAction()->isEnabled() && !window->mnuPrint->menuAction()->isEnabled();
  }

  bool AnyFileOpen() {
    for (int slot = 0; slot < OpenFiles::kSlots; ++slot) {
      if (window->Files().IsOpen(slot)) return true;
    }
    return false;
  }

  QColor ActionColour() const { return window->lblAction->palette().color(QPalette::WindowText); }
};

}  // namespace quarro::test
