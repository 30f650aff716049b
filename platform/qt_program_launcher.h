#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/api/program_launcher.h"

namespace quarro {

// Opens folders with the desktop's own opener: the file explorer on Windows,
// "open" on macOS, "xdg-open" elsewhere. The opener is started directly with
// the folder's absolute path as its only argument. Only an existing folder is
// handed over, so that a snapshot naming a file never makes the opener start
// that file.
//
// The opener is watched without waiting for it: when it cannot start after
// all, or ends with a failure ("no method available for opening ..."), the
// problem goes to the sink set here, later, on the window's thread.
class QtProgramLauncher final : public ProgramLauncher {
 public:
  using ProblemSink = std::function<void(const std::string& problem)>;

  QtProgramLauncher();
  // Another opener program, looked up on the PATH like the default one.
  explicit QtProgramLauncher(QString opener) : opener_(std::move(opener)) {}

  LaunchResult OpenFolder(const std::string& nativePath) override;

  void SetLateProblemSink(ProblemSink sink) { *sink_ = std::move(sink); }

  // Openers started and not yet ended (or failed to start).
  int RunningOpeners() const { return *running_; }

 private:
  QString opener_;
  // Shared with the openers still running, which may outlive the launcher.
  std::shared_ptr<ProblemSink> sink_ = std::make_shared<ProblemSink>();
  std::shared_ptr<int> running_ = std::make_shared<int>(0);
};

}  // namespace quarro
