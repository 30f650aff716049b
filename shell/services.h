// What the main window is given to work with: the data folder, the folder of
// the program's own files and the platform services. MakeServices builds the real ones, or takes a double in
// place of any of them; the program, the tests, the documentation pictures
// and the benchmark all wire the window through it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/dialogs.h"
#include "platform/api/drive.h"
#include "platform/api/event_pump.h"
#include "platform/api/file_system.h"
#include "platform/api/help_viewer.h"
#include "platform/api/program_launcher.h"
#include "platform/api/regional_settings.h"
#include "platform/api/sound_player.h"
#include "platform/drives.h"
#include "platform/program_folders.h"
#include "report/printer.h"

class QWidget;

namespace quarro {

// The window's view of its services; every pointer is set.
struct ShellServices {
  std::string dataFolder;  // the data folder: snapshots, settings, drives.txt; with its closing separator
  std::string AssetPath;   // the program's pictures, sounds and help; with its closing separator
  FileSystem* fs = nullptr;
  const RegionalSettings* regional = nullptr;
  Dialogs* dialogs = nullptr;
  SoundPlayer* sound = nullptr;
  HelpViewer* help = nullptr;
  EventPump* pump = nullptr;
  ProgramLauncher* launcher = nullptr;  // opens a folder of the space tree
  Printers* printers = nullptr;         // the printers and the current one
  std::vector<Drive> drives;            // what the drive lists offer at start-up, in this order
  // The drives as they are now: the system's and those of drives.txt.
  std::function<DiscoveredDrives()> discoverDrives;
  std::vector<std::string> driveProblems;  // the drive list's lines not taken, shown once at start-up
  std::function<void()> endProgram;        // ends the program (every file is closed by then)
  std::string windowPlaceFile;             // where the window's place is kept; empty: the user's store
};

// Doubles that stand in for real services; whatever is left unset is built
// for real. The doubles must outlive the set.
struct ServiceOverrides {
  FileSystem* fs = nullptr;
  const RegionalSettings* regional = nullptr;
  Dialogs* dialogs = nullptr;
  SoundPlayer* sound = nullptr;
  HelpViewer* help = nullptr;
  EventPump* pump = nullptr;
  ProgramLauncher* launcher = nullptr;
  Printers* printers = nullptr;
  // In place of the system's drives; drives.txt's still come over them.
  std::optional<std::vector<Drive>> drives;
  std::function<void()> endProgram;
  std::string windowPlaceFile;  // a private file in place of the user's store
};

class QtDialogs;

// The services of one main window: owns those it built. It must outlive the
// window.
class ServiceSet {
 public:
  ServiceSet(const ProgramFolders& folders, ServiceOverrides doubles);
  ~ServiceSet();
  ServiceSet(const ServiceSet&) = delete;
  ServiceSet& operator=(const ServiceSet&) = delete;

  const ShellServices& View() const { return view_; }
  // The real message boxes and file dialogs are modal to `window`; doubles
  // have no owner.
  void SetDialogOwner(QWidget* window);

 private:
  // Declared in the order they are built; the printers use the dialogs.
  std::unique_ptr<FileSystem> fs_;
  std::unique_ptr<RegionalSettings> regional_;
  std::unique_ptr<QtDialogs> dialogs_;
  std::unique_ptr<SoundPlayer> sound_;
  std::unique_ptr<HelpViewer> help_;
  std::unique_ptr<EventPump> pump_;
  std::unique_ptr<ProgramLauncher> launcher_;
  std::unique_ptr<Printers> printers_;
  ShellServices view_;
};

// Requires a QApplication. The real drives are the system's and those of the
// drive map file in the data folder; the real end of the program leaves the
// event loop.
std::unique_ptr<ServiceSet> MakeServices(const ProgramFolders& folders, ServiceOverrides doubles = {});
// A copy that keeps everything in one folder, `homePath`.
std::unique_ptr<ServiceSet> MakeServices(std::string homePath, ServiceOverrides doubles = {});

}  // namespace quarro
