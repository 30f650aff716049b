// Printing one report file: every item of the file on a line of its own, a
// header on every page, the margins of the settings record.
#pragma once

#include <functional>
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

// A margin of the settings record (inches x 10,000) in twips.
double MarginTwips(std::int64_t margin);

// Prints the report, read from its current place (its start) with the
// free-format item reader, on `printer` and ends the document; then sets
// the status line to "Report Printed on " + the device name. The caller
// closes the file. On any failure the job is killed, so no half report is
// printed, and the failure (SystemError, or PrintCancelled) goes on to the
// caller.
void PrintRep(TextReader& report, std::string_view fileTitle, const SettingsRec& settings, Printer& printer,
              const StatusSink& setStatus);

}  // namespace quarro
