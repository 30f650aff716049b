// A program launcher for tests: it records the folders it was asked to
// open, and can be told to fail.
#pragma once

#include <string>
#include <vector>

#include "platform/api/program_launcher.h"

namespace quarro {

class RecordingLauncher final : public ProgramLauncher {
 public:
  LaunchResult OpenFolder(const std::string& nativePath) override {
    opened.push_back(nativePath);
    return failWith.empty() ? LaunchResult{true, {}} : LaunchResult{false, failWith};
  }
  std::vector<std::string> opened;
  std::string failWith;  // non-empty: every launch fails with this
};

}  // namespace quarro
