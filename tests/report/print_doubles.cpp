/*
 * Records what a print job is asked to do instead of printing it. OpenJob adds a log to the set
 * and hands out a printer that writes into it, so the set must outlive its printers. PrintLine
 * stores a line only once neither planned failure has thrown, which keeps refused lines out of the
 * log.
 */
#include "tests/report/print_doubles.h"

#include "platform/api/error.h"

namespace quarro::test {

void PrintTo(const PrintedLine& line, std::ostream* out) {
  *out << "{page " << line.page << ", x " << line.x << ", y " << line.y << ", \"" << line.text << "\"}";
}

std::vector<std::string> PrintLog::Texts() const {
  std::vector<std::string> texts;
  for (const PrintedLine& line : lines) texts.push_back(line.text);
  return texts;
}

std::vector<PrintedLine> PrintLog::Page(int page) const {
  std::vector<PrintedLine> result;
  for (const PrintedLine& line : lines) {
    if (line.page == page) result.push_back(line);
  }
  return result;
}

void RecordingPrinter::SetFont(std::string_view name, double points) {
  log_.fontName = name;
  log_.fontPoints = points;
}

void RecordingPrinter::PrintLine(std::string_view text) {
  if (cancelAtStart && log_.lines.empty()) throw PrintCancelled();
  // The line about to print is number size + 1: with failAtLine 4, three lines are logged before
  // the throw.
  if (failAtLine != 0 && static_cast<int>(log_.lines.size()) + 1 == failAtLine) {
    throw SystemError(ProgramErrc::kPrinterError, "Printer error: out of paper (" + name_ + ")");
  }
  log_.lines.push_back({log_.pages, x_, y_, std::string(text)});
  x_ = 0;
  y_ += lineHeight_;
}

void RecordingPrinter::NewPage() {
  ++log_.pages;
  x_ = 0;
  y_ = 0;
}

std::unique_ptr<Printer> FakePrinters::OpenJob(std::string_view reportTitle) {
  jobTitles.emplace_back(reportTitle);
  // The printer keeps this reference; a deque's emplace_back leaves references to earlier logs
  // valid.
  PrintLog& log = jobs.emplace_back();
  auto printer = std::make_unique<RecordingPrinter>(log, 216, current_);
  printer->failAtLine = failAtLine;
  printer->cancelAtStart = cancelAtStart;
  return printer;
}

}  // namespace quarro::test
