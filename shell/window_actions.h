// What the hosts of a run and of the tree's launch ask of the main window as
// a whole; the panels they reach through their own interfaces.
#pragma once

#include <string>
#include <string_view>

namespace quarro {

// Which of the preview list and the two drive panels is in view; they take
// the same place, so at most one is.
enum class MainView { Blank, Preview, DrivePanel, TreePanel };

class WindowActions {
 public:
  virtual ~WindowActions() = default;
  virtual void ShowView(MainView view) = 0;
  virtual MainView CurrentView() const = 0;
  // Find Changes, the option boxes and the menus that start work.
  virtual void SetRunControlsEnabled(bool enabled) = 0;
  // Find Changes and the Print and Options menus, while the tree panel is open.
  virtual void SetStartersEnabled(bool enabled) = 0;
  // Exit turns into Stop while work runs.
  virtual void SetBusyLook(bool busy) = 0;
  virtual void SetWaitPointer(bool wait) = 0;          // the arrow with the hourglass, over the window only
  virtual void PlayCue(std::string_view wavName) = 0;  // plays only while sounds are on
  // A run starts: the newcomer's words go for good.
  virtual void EndIntro() = 0;
  // The newest status text and the preview lines appended so far are shown;
  // with `now` false only once their interval has passed.
  virtual void PublishPreview(bool now) = 0;
  virtual void RepaintWindow() = 0;
  virtual void SetCurrentReport(std::string path, std::string title) = 0;
  virtual void EnableCurrentReport() = 0;
  virtual bool InfoOnly() const = 0;
  virtual void EndInfoOnly() = 0;
  // A failed run: "Failed" in the corner, the message's first line below.
  virtual void ShowFailed(std::string_view message) = 0;
  // A run has ended, however it ended.
  virtual void AfterRun() = 0;
  // Pending events run; the Stop click may come in here.
  virtual void LetEventsRun() = 0;
  virtual void Message(std::string_view text) = 0;
  virtual bool AskYesNoDefaultNo(std::string_view question) = 0;
};

}  // namespace quarro
