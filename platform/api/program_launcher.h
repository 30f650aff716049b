// Starting an outside program: here, opening a folder in the desktop's file
// manager. The folder is handed over as one argument of its own, never
// through a shell or a command line put together from text. The window
// program uses the Qt implementation; tests use a recording double.
#pragma once

#include <string>

namespace quarro {

struct LaunchResult {
  bool started = false;
  std::string problem;  // why not, when it was not started
};

class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  // Opens the folder (a system path) in a normal window that gets the focus,
  // without waiting for it. `started` is false when the opener cannot be
  // started at all; an opener that fails later is reported by the
  // implementation, never by blocking the caller.
  virtual LaunchResult OpenFolder(const std::string& nativePath) = 0;
};

}  // namespace quarro
