// What the main window is given to work with: the program folder and the
// platform services, real ones in the program and doubles in tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/drives.h"
#include "platform/event_pump.h"
#include "platform/file_system.h"
#include "platform/help_viewer.h"
#include "platform/program_launcher.h"
#include "platform/regional_settings.h"
#include "platform/sound_player.h"
#include "report/printer.h"

namespace quarro {

struct ShellServices {
  std::string HomePath;  // the program folder, with its closing separator
  FileSystem* fs = nullptr;
  const RegionalSettings* regional = nullptr;
  Dialogs* dialogs = nullptr;
  SoundPlayer* sound = nullptr;
  HelpViewer* help = nullptr;
  EventPump* pump = nullptr;
  ProgramLauncher* launcher = nullptr;  // opens a folder of the space tree
  Printers* printers = nullptr;         // the printers and the current one
  std::vector<Drive> drives;           // what the drive lists offer, in this order
  std::function<void()> endProgram;    // ends the program (all files are closed by then)
};

}  // namespace quarro
