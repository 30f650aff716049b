// Doubles for the window tests: a launcher that records the folders it was
// asked to open, and a home folder holding the tree window's pictures.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/scripted_dialogs.h"
#include "platform/program_launcher.h"
#include "tests/support/temp_tree.h"

namespace quarro::test {

class RecordingLauncher final : public ProgramLauncher {
 public:
  LaunchResult OpenFolder(const std::string& nativePath) override {
    opened.push_back(nativePath);
    return failWith.empty() ? LaunchResult{true, {}} : LaunchResult{false, failWith};
  }
  std::vector<std::string> opened;
  std::string failWith;  // non-empty: every launch fails with this
};

// Copies the five pictures of the tree window into `folder`.
void CopyTreePictures(const std::string& folder);

}  // namespace quarro::test
