#include "report/print_rep.h"

#include <string>

#include "platform/api/error.h"

namespace quarro {
namespace {

// Reads the next item; false when the file ended before one could begin.
bool ReadReportItem(TextReader& report, std::string& item) {
  ItemEnd end{};
  return report.ReadItem(item, end) || !item.empty();
}

void PrintPageHeader(Printer& printer, const std::string& headerLine) {
  printer.PrintLine(headerLine);
  printer.PrintLine(" ");
}

}  // namespace

double MarginTwips(std::int64_t margin) {
  return static_cast<double>(margin) * kTwipsPerInch / static_cast<double>(kMarginScale);
}

void PrintRep(TextReader& report, std::string_view fileTitle, const SettingsRec& settings, Printer& printer,
              const StatusSink& setStatus) {
  try {
    printer.SetFont(kReportFontName, kReportFontPoints);
    const double top = MarginTwips(settings.TopMarg);
    const double left = MarginTwips(settings.LeftMarg);
    printer.SetCurrentX(left);
    printer.SetCurrentY(top);
    int pageNo = 1;

    // The header item is the report's first line up to its first comma.
    std::string header;
    if (!ReadReportItem(report, header)) {
      throw SystemError(ProgramErrc::kInputPastEnd, "Input past end of file: " + report.Path());
    }
    PrintPageHeader(printer, header + " -- from: " + std::string(fileTitle) + " -- Page " + std::to_string(pageNo));

    std::string item;
    while (!report.AtEnd()) {
      ReadReportItem(report, item);
      // Tested before each item, so a page is only started for an item
      // that is waiting for it.
      if (printer.CurrentY() > kPageBottomTwips) {
        ++pageNo;
        printer.NewPage();
        printer.SetCurrentY(top);
        printer.SetCurrentX(left);
        PrintPageHeader(printer, header + " - Page " + std::to_string(pageNo));
      }
      printer.SetCurrentX(left);
      printer.PrintLine(item);
    }
    printer.EndDoc();
  } catch (...) {
    printer.KillDoc();
    throw;
  }
  if (setStatus) setStatus("Report Printed on " + printer.DeviceName());
}

}  // namespace quarro
