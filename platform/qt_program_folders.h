// The program's two folders for this process, found through Qt.
#pragma once

#include <optional>
#include <string>

#include "platform/program_folders.h"

namespace quarro {

// Requires a QCoreApplication. Reads the program file's folder, QUARRO_HOME
// and the system's place for a user's data (~/.local/share/quarro95, or
// %APPDATA%\quarro95 on Windows); `homeOption` is quarro-cli's --home. The
// user's data folder is made (0700) when it is the one chosen and is
// missing. The data folder comes back absolute. Throws SystemError when it cannot be made.
ProgramFolders FindProgramFolders(const std::optional<std::string>& homeOption = std::nullopt);

}  // namespace quarro
