// The printers of the system through Qt Print Support (CUPS on Linux), and
// one more entry that prints to a PDF file, so that a machine without any
// printer can still print its reports.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/dialogs.h"
#include "report/printer.h"

namespace quarro {

inline constexpr const char* kPdfPrinterName = "Print to PDF File";

// Makes the report font "arial" resolve to a metric-compatible face
// (Liberation Sans) where Arial itself is not installed, so that line
// heights and widths come out as with Arial. Needs a QGuiApplication.
void UseArialSubstitute();

// A job that writes a PDF file. The file appears, whole, only when the
// document ends; a killed job leaves an existing file as it was.
std::unique_ptr<Printer> OpenPdfJob(const std::string& path);

// The file name the PDF save dialog suggests for a report: its title with
// ".pdf" in place of its extension.
std::string PdfNameFor(std::string_view reportTitle);

class QtPrinters final : public Printers {
 public:
  // The PDF entry asks for its file name through `dialogs`, in a save
  // dialog that starts in `pdfFolder`. The first current printer is the
  // system's default printer, else the first of the list.
  QtPrinters(Dialogs& dialogs, std::string pdfFolder);

  // The installed printers in the system's order, then the PDF entry.
  std::vector<std::string> DeviceNames() const override;
  const std::string& Current() const override { return current_; }
  void SetCurrent(const std::string& deviceName) override { current_ = deviceName; }
  PageSpace PrintableArea() const override;
  std::unique_ptr<Printer> OpenJob(std::string_view reportTitle) override;

 private:
  Dialogs& dialogs_;
  std::string pdfFolder_;
  std::string current_;
};

}  // namespace quarro
