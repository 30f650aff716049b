// Doubles for the window tests: dialogs that answer as told and record what
// they showed, a launcher that records the folders it was asked to open, and
// a home folder holding the tree window's pictures.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/program_launcher.h"
#include "tests/support/temp_tree.h"

namespace quarro::test {

class ScriptedDialogs final : public Dialogs {
 public:
  void Message(std::string_view text) override { messages.emplace_back(text); }
  Answer AskYesNo(std::string_view text) override {
    questions.emplace_back(text);
    if (answers.empty()) throw std::logic_error("unexpected question: " + std::string(text));
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<FileChoice> SaveFile(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<FileChoice> OpenFile(const FileDialogRequest&) override { return std::nullopt; }

  std::deque<Answer> answers;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
};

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
