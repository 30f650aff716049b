#include "report/print_commands.h"

#include "engine/drive_names.h"
#include "platform/api/error.h"

namespace quarro {

FileDialogRequest PreviousReportRequest(const std::string& homePath) {
  FileDialogRequest request;
  request.title = "Please Select A Report to Print";
  request.filter = kReportFilter;
  request.defaultExtension = "rpt";
  request.initialFolder = homePath;
  return request;
}

void ReportCommands::PrintCurrentReport(const std::string& repFile, const std::string& repTitle) {
  PrintFile(repFile, repTitle);
}

void ReportCommands::PrintPreviousReport() {
  std::optional<FileChoice> choice;
  try {
    choice = dialogs_.OpenFile(PreviousReportRequest(homePath_));
  } catch (const SystemError& e) {
    dialogs_.Message(e.Message());
    return;
  }
  if (!choice) {
    Cancelled();
    return;
  }
  PrintFile(choice->path, choice->title);
}

void ReportCommands::PrintFile(const std::string& path, const std::string& title) {
  try {
    TextReader report(path);
    const auto job = printers_.OpenJob(title);
    const std::unique_ptr<PrintProgress> progress = makeProgress_ ? makeProgress_() : nullptr;
    PrintRep(report, title, settings_, *job, setStatus_, progress.get());
  } catch (const SystemError& e) {
    dialogs_.Message(e.Message());
  } catch (const PrintCancelled&) {
    Cancelled();
  }
}

void ReportCommands::Cancelled() {
  if (playCue_) playCue_(kCueCancel);
}

}  // namespace quarro
