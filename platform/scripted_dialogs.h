// Dialogs for tests: every message and question is recorded, and questions
// and file dialogs are answered from scripts set up beforehand. An answer
// that was not scripted is recorded as unexpected and given as No / cancel.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/api/dialogs.h"

namespace quarro {

class ScriptedDialogs final : public Dialogs {
 public:
  void Message(std::string_view text) override { messages.emplace_back(text); }

  Answer AskYesNo(std::string_view text, Answer preferred = Answer::Yes) override {
    questions.emplace_back(text);
    preferredAnswers.push_back(preferred);
    if (yesNoAnswers.empty()) {
      unexpected.push_back("question: " + std::string(text));
      return Answer::No;
    }
    const Answer a = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return a;
  }

  std::optional<FileChoice> SaveFile(const FileDialogRequest& request) override {
    if (whileSaveDialogOpen) whileSaveDialogOpen();
    return Reply(saveRequests, saveAnswers, request, "save dialog");
  }
  std::optional<FileChoice> OpenFile(const FileDialogRequest& request) override {
    return Reply(openRequests, openAnswers, request, "open dialog");
  }

  std::optional<std::string> ChooseFolder(const std::string& title, const std::string& /*initialFolder*/) override {
    folderRequests.push_back(title);
    if (folderAnswers.empty()) {
      unexpected.push_back("folder chooser: " + title);
      return std::nullopt;
    }
    std::optional<std::string> a = folderAnswers.front();
    folderAnswers.pop_front();
    return a;
  }

  std::function<void()> whileSaveDialogOpen;  // looks at the program while a save dialog is open
  std::deque<Answer> yesNoAnswers;
  std::deque<std::optional<FileChoice>> saveAnswers;  // nullopt: the user cancels
  std::deque<std::optional<FileChoice>> openAnswers;
  std::deque<std::optional<std::string>> folderAnswers;  // nullopt: the user cancels

  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::vector<Answer> preferredAnswers;  // what Enter would have answered, question by question
  std::vector<FileDialogRequest> saveRequests;
  std::vector<FileDialogRequest> openRequests;
  std::vector<std::string> folderRequests;
  std::vector<std::string> unexpected;

 private:
  std::optional<FileChoice> Reply(std::vector<FileDialogRequest>& requests,
                                  std::deque<std::optional<FileChoice>>& answers, const FileDialogRequest& request,
                                  const char* what) {
    requests.push_back(request);
    if (answers.empty()) {
      unexpected.push_back(std::string(what) + ": " + request.title);
      return std::nullopt;
    }
    std::optional<FileChoice> a = answers.front();
    answers.pop_front();
    return a;
  }
};

}  // namespace quarro
