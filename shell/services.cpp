#include "shell/services.h"

#include <QCoreApplication>

#include <utility>

#include "platform/drives.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_event_pump.h"
#include "platform/qt_help_viewer.h"
#include "platform/qt_program_launcher.h"
#include "platform/qt_regional_settings.h"
#include "platform/qt_sound_player.h"
#include "platform/system_file_system.h"
#include "report/qt_printers.h"

namespace quarro {
namespace {

// The double when there is one, else a real service made by `make` and kept
// in `owner`.
template <typename Service, typename Owned, typename Make>
Service* DoubleOrReal(Service* stand_in, std::unique_ptr<Owned>& owner, Make make) {
  if (stand_in != nullptr) return stand_in;
  owner = make();
  return owner.get();
}

}  // namespace

ServiceSet::ServiceSet(const ProgramFolders& folders, ServiceOverrides doubles) {
  ShellServices& v = view_;
  v.dataFolder = folders.dataPath;
  v.AssetPath = folders.assetPath;
  v.fs = DoubleOrReal(doubles.fs, fs_, [] { return MakeSystemFileSystem(); });
  // Nothing in a data folder that others may change is read or written.
  v.fs->CheckDataFolder(v.dataFolder);
  v.regional = DoubleOrReal(doubles.regional, regional_, [] { return std::make_unique<QtRegionalSettings>(); });
  v.dialogs = DoubleOrReal(doubles.dialogs, dialogs_, [] { return std::make_unique<QtDialogs>(); });
  v.sound = DoubleOrReal(doubles.sound, sound_, [] { return std::make_unique<QtSoundPlayer>(); });
  v.help = DoubleOrReal(doubles.help, help_, [] { return std::make_unique<QtHelpViewer>(); });
  v.pump = DoubleOrReal(doubles.pump, pump_, [] { return std::make_unique<QtEventPump>(); });
  v.launcher = DoubleOrReal(doubles.launcher, launcher_, [&v] {
    // An opener that fails after its start is reported like one that cannot start.
    auto launcher = std::make_unique<QtProgramLauncher>();
    launcher->SetLateProblemSink([&v](const std::string& problem) { v.dialogs->Message(problem); });
    return launcher;
  });
  // The PDF entry asks for its file through whichever dialogs the window has.
  v.printers = DoubleOrReal(doubles.printers, printers_,
                            [&v] { return std::make_unique<QtPrinters>(*v.dialogs, v.dataFolder); });
  if (doubles.drives) {
    v.discoverDrives = [base = std::move(*doubles.drives), home = v.dataFolder] {
      return WithMappedDrives(base, home);
    };
  } else {
    v.discoverDrives = [home = v.dataFolder] { return DiscoverDrives(home, {}); };
  }
  DiscoveredDrives found = v.discoverDrives();
  v.drives = std::move(found.drives);
  v.driveProblems = std::move(found.problems);
  v.windowPlaceFile = std::move(doubles.windowPlaceFile);
  v.endProgram = doubles.endProgram ? std::move(doubles.endProgram) : [] { QCoreApplication::exit(0); };
}

ServiceSet::~ServiceSet() = default;

void ServiceSet::SetDialogOwner(QWidget* window) {
  if (dialogs_) dialogs_->SetOwner(window);
}

std::unique_ptr<ServiceSet> MakeServices(const ProgramFolders& folders, ServiceOverrides doubles) {
  return std::make_unique<ServiceSet>(folders, std::move(doubles));
}

std::unique_ptr<ServiceSet> MakeServices(std::string homePath, ServiceOverrides doubles) {
  ProgramFolders folders;
  folders.dataPath = WithClosingSeparator(std::move(homePath));
  folders.assetPath = folders.dataPath;
  return MakeServices(folders, std::move(doubles));
}

}  // namespace quarro
