// Printing one report file: every item of the file on a line of its own, a
// header on every page, the margins of the settings record.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/text_file.h"
#include "report/printer.h"
#include "settings/settings.h"

namespace quarro {

using StatusSink = std::function<void(std::string_view)>;

inline constexpr const char* kReportFontName = "arial";
inline constexpr double kReportFontPoints = 10.0;
// An item read while the position is lower than 9.9 inches opens a new page.
inline constexpr double kPageBottomTwips = 9.9 * kTwipsPerInch;

// Told as each page of a printout begins, and once more before the
// document is sent.
class PrintProgress {
 public:
  virtual ~PrintProgress() = default;
  // False when the person has cancelled the printout.
  virtual bool PageStarted(int pageNo, int aboutPages) = 0;
  // False when the person has cancelled since the last page began: a
  // cancel during the last page still keeps the document from the printer.
  virtual bool Sending() { return true; }
};

// About how many pages the report file takes: its items (every line and
// every comma starts one) laid out from the top margin at `lineHeight`
// twips a line. 0 when the file cannot be read.
int EstimatePages(const std::string& path, double topTwips, double lineHeight);

// A margin of the settings record (inches x 10,000) in twips.
double MarginTwips(std::int64_t margin);

// Prints the report, read from its current place (its start) with the
// free-format item reader, on `printer` and ends the document; then sets
// the status line to "Report Printed on " + the device name, and for a
// printer that writes a file ": " + that file. The caller closes the file.
// On any failure the job is killed, so no half report is printed, and the
// failure (SystemError, or PrintCancelled) goes on to the caller.
// `progress`, when given, is told of every page once its header is printed,
// so any question the printer asks as it starts (a PDF's name) is answered
// before the first page is told; a cancel there ends the printout as a
// cancelled one.
void PrintRep(TextReader& report, std::string_view fileTitle, const SettingsRec& settings, Printer& printer,
              const StatusSink& setStatus, PrintProgress* progress = nullptr);

}  // namespace quarro
