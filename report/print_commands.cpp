#include "report/print_commands.h"

#include "engine/drive_names.h"
#include "platform/api/error.h"

namespace quarro {
namespace {

// The progress of one printout, made as its first page begins: by then the
// printer has asked what it needs (a PDF's name), so no progress shows
// over that question or waits behind it.
class ProgressFromFirstPage final : public PrintProgress {
 public:
  explicit ProgressFromFirstPage(const std::function<std::unique_ptr<PrintProgress>()>& make) : make_(make) {}

  bool PageStarted(int pageNo, int aboutPages) override {
    if (!shown_ && make_) shown_ = make_();
    return !shown_ || shown_->PageStarted(pageNo, aboutPages);
  }
  bool Sending() override { return !shown_ || shown_->Sending(); }

 private:
  const std::function<std::unique_ptr<PrintProgress>()>& make_;
  std::unique_ptr<PrintProgress> shown_;
};

}  // namespace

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
    ProgressFromFirstPage progress(makeProgress_);
    PrintRep(report, title, settings_, *job, setStatus_, makeProgress_ ? &progress : nullptr);
  } catch (const SystemError& e) {
    dialogs_.Message(e.Message());
  } catch (const PrintCancelled&) {
    // Whatever the status line said before, this report was not printed.
    if (setStatus_) setStatus_(kPrintCanceledStatus);
    Cancelled();
  }
}

void ReportCommands::Cancelled() {
  if (playCue_) playCue_(kCueCancel);
}

}  // namespace quarro
