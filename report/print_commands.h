// The Print menu's two report commands, "Current &Report" and "&Previous
// Report", without any window: the window hands in its collaborators.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/api/dialogs.h"
#include "platform/api/sound_player.h"
#include "report/print_rep.h"
#include "report/printer.h"
#include "settings/settings.h"

namespace quarro {

// The status line after a printout was cancelled: the printer's question
// (a PDF's name) or the progress's Cancel.
inline constexpr std::string_view kPrintCanceledStatus = "Printing Canceled";

// The open dialog of "&Previous Report".
FileDialogRequest PreviousReportRequest(const std::string& homePath);

class ReportCommands {
 public:
  // `playCue` plays a cue of the program folder when the sound cues are on.
  ReportCommands(Printers& printers, Dialogs& dialogs, const SettingsRec& settings, std::string homePath,
                 StatusSink setStatus, std::function<void(std::string_view)> playCue)
      : printers_(printers),
        dialogs_(dialogs),
        settings_(settings),
        homePath_(std::move(homePath)),
        setStatus_(std::move(setStatus)),
        playCue_(std::move(playCue)) {}

  // Each printout shows the progress that `make` gives (a dialog with
  // Cancel, in the window program), made as its first page begins.
  void ShowProgressWith(std::function<std::unique_ptr<PrintProgress>()> make) { makeProgress_ = std::move(make); }

  // "Current &Report": prints the report of the latest update run under its
  // own file title.
  void PrintCurrentReport(const std::string& repFile, const std::string& repTitle);
  // "&Previous Report": prints a report file the user picks.
  void PrintPreviousReport();

 private:
  // Prints the file and closes it; a failure becomes the message "code :
  // description", a cancelled printout the cancel cue and status.
  void PrintFile(const std::string& path, const std::string& title);
  void Cancelled();

  Printers& printers_;
  Dialogs& dialogs_;
  const SettingsRec& settings_;
  std::string homePath_;
  StatusSink setStatus_;
  std::function<void(std::string_view)> playCue_;
  std::function<std::unique_ptr<PrintProgress>()> makeProgress_;
};

}  // namespace quarro
