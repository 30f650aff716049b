// Message boxes and file dialogs. The window program uses the Qt
// implementation; tests use a scripted double that answers as told.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarro {

inline constexpr const char* kMessageTitle = "Quarro";

enum class Answer { Yes, No };

struct FileDialogRequest {
  std::string title;
  std::string filter;            // "Quarro Report Files|*.rpt": description, bar, patterns
  std::string defaultExtension;  // "rpt", added when the chosen name has none
  // Empty: the name last chosen in a dialog with the same filter during this
  // run of the program (the report dialogs share theirs), none at first.
  std::string initialName;
  std::string initialFolder;
};

struct FileChoice {
  std::string path;   // the full path
  std::string title;  // the file's name without its folder
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A message box titled "Quarro" with an OK button and the warning icon:
  // every message tells of something that went wrong.
  virtual void Message(std::string_view text) = 0;
  // A message box titled "Quarro" with the buttons Yes and No and the
  // question icon; Enter answers `preferred`.
  virtual Answer AskYesNo(std::string_view text, Answer preferred = Answer::Yes) = 0;
  // nullopt when the user cancels. The save dialog does not ask before an
  // existing file is replaced.
  virtual std::optional<FileChoice> SaveFile(const FileDialogRequest& request) = 0;
  virtual std::optional<FileChoice> OpenFile(const FileDialogRequest& request) = 0;
  // A folder chooser that starts in `initialFolder`; nullopt when the user
  // cancels. Dialogs that offer none answer as if cancelled.
  virtual std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialFolder) {
    static_cast<void>(title);
    static_cast<void>(initialFolder);
    return std::nullopt;
  }
};

}  // namespace quarro
