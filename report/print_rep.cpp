#include "report/print_rep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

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

// Counts the items a report file holds: one per line, one more per comma.
std::int64_t CountItems(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return -1;
  std::vector<char> buffer(1 << 16);
  std::int64_t items = 0;
  char last = '\n';
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
    items += std::count_if(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got),
                           [](char c) { return c == '\n' || c == ','; });
    last = buffer[got - 1];
  }
  if (std::ferror(file.get()) != 0) return -1;
  return last == '\n' ? items : items + 1;
}

}  // namespace

int EstimatePages(const std::string& path, double topTwips, double lineHeight) {
  const std::int64_t items = CountItems(path);
  if (items < 0 || lineHeight <= 0) return 0;
  // An item is printed on the page while the position is not below the
  // page bottom; the header and its blank line come first on every page.
  const double firstItemY = topTwips + 2 * lineHeight;
  const std::int64_t perPage = firstItemY > kPageBottomTwips ? 1
                                                             : static_cast<std::int64_t>(std::floor(
                                                                   (kPageBottomTwips - firstItemY) / lineHeight)) +
                                                                   1;
  const std::int64_t onFirst = firstItemY > kPageBottomTwips ? 0 : perPage;
  const std::int64_t rest = std::max<std::int64_t>(0, items - 1 - onFirst);
  const std::int64_t pages = 1 + (rest + perPage - 1) / perPage;
  return static_cast<int>(std::min<std::int64_t>(pages, std::numeric_limits<int>::max()));
}

double MarginTwips(std::int64_t margin) {
  return static_cast<double>(margin) * kTwipsPerInch / static_cast<double>(kMarginScale);
}

void PrintRep(TextReader& report, std::string_view fileTitle, const SettingsRec& settings, Printer& printer,
              const StatusSink& setStatus, PrintProgress* progress) {
  try {
    printer.SetFont(kReportFontName, kReportFontPoints);
    const double top = MarginTwips(settings.topMargin);
    const double left = MarginTwips(settings.leftMargin);
    printer.SetCurrentX(left);
    printer.SetCurrentY(top);
    int pageNo = 1;

    // The header item is the report's first line up to its first comma.
    std::string header;
    if (!ReadReportItem(report, header)) {
      throw SystemError(ProgramErrc::kInputPastEnd, "Input past end of file: " + report.Path());
    }
    PrintPageHeader(printer, header + " -- from: " + std::string(fileTitle) + " -- Page " + std::to_string(pageNo));
    const int aboutPages = progress != nullptr ? EstimatePages(report.Path(), top, printer.LineHeight()) : 0;
    auto pageStarted = [&] {
      if (progress != nullptr && !progress->PageStarted(pageNo, std::max(pageNo, aboutPages))) throw PrintCancelled();
    };
    pageStarted();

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
        pageStarted();
      }
      printer.SetCurrentX(left);
      printer.PrintLine(item);
    }
    if (progress != nullptr && !progress->Sending()) throw PrintCancelled();
    printer.EndDoc();
  } catch (...) {
    printer.KillDoc();
    throw;
  }
  if (!setStatus) return;
  std::string status = "Report Printed on " + printer.DeviceName();
  if (const std::string file = printer.Destination(); !file.empty()) status += ": " + file;
  setStatus(status);
}

}  // namespace quarro
