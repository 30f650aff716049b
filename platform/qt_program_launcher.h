#pragma once

#include <QString>

#include <utility>

#include "platform/api/program_launcher.h"

namespace quarro {

// Opens folders with the desktop's own opener: the file explorer on Windows,
// "open" on macOS, "xdg-open" elsewhere. The opener is started directly with
// the folder's absolute path as its only argument. Only an existing folder is
// handed over, so that a snapshot naming a file never makes the opener start
// that file.
class QtProgramLauncher final : public ProgramLauncher {
 public:
  QtProgramLauncher();
  // Another opener program, looked up on the PATH like the default one.
  explicit QtProgramLauncher(QString opener) : opener_(std::move(opener)) {}

  LaunchResult OpenFolder(const std::string& nativePath) override;

 private:
  QString opener_;
};

}  // namespace quarro
