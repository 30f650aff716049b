// Doubles for report printing: a printer that records every line with its
// page and position, a set of such printers, and dialogs that answer as told.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/api/dialogs.h"
#include "platform/scripted_dialogs.h"
#include "report/printer.h"

namespace quarro::test {

struct PrintedLine {
  int page = 1;
  double x = 0;
  double y = 0;
  std::string text;
  friend bool operator==(const PrintedLine&, const PrintedLine&) = default;
};
void PrintTo(const PrintedLine& line, std::ostream* out);

// Everything one job did.
struct PrintLog {
  std::string fontName;
  double fontPoints = 0;
  std::vector<PrintedLine> lines;
  int pages = 1;
  bool ended = false;
  bool killed = false;

  std::vector<std::string> Texts() const;
  std::vector<PrintedLine> Page(int page) const;
};

class RecordingPrinter final : public Printer {
 public:
  explicit RecordingPrinter(PrintLog& log, double lineHeight = 216, std::string name = "Test Laser")
      : log_(log), lineHeight_(lineHeight), name_(std::move(name)) {}

  // The n-th line (from 1) fails as a printer out of paper; 0 for never.
  int failAtLine = 0;
  // The first line is refused as a cancelled question (the PDF file name).
  bool cancelAtStart = false;

  std::string DeviceName() const override { return name_; }
  void SetFont(std::string_view name, double points) override;
  double LineHeight() const override { return lineHeight_; }
  double CurrentX() const override { return x_; }
  double CurrentY() const override { return y_; }
  void SetCurrentX(double twips) override { x_ = twips; }
  void SetCurrentY(double twips) override { y_ = twips; }
  void PrintLine(std::string_view text) override;
  void NewPage() override;
  void EndDoc() override { log_.ended = true; }
  void KillDoc() noexcept override { log_.killed = true; }

 private:
  PrintLog& log_;
  double lineHeight_;
  std::string name_;
  double x_ = 0;
  double y_ = 0;
};

// Printers whose jobs are recording printers; their logs stay here.
class FakePrinters final : public Printers {
 public:
  FakePrinters(std::vector<std::string> names, std::string current)
      : names_(std::move(names)), current_(std::move(current)) {}

  std::vector<std::string> DeviceNames() const override { return names_; }
  const std::string& Current() const override { return current_; }
  void SetCurrent(const std::string& deviceName) override { current_ = deviceName; }
  PageSpace PrintableArea() const override { return page; }
  std::unique_ptr<Printer> OpenJob(std::string_view reportTitle) override;

  // Letter paper with a quarter inch kept clear on every side.
  PageSpace page{8 * 1440, 10.5 * 1440};
  std::vector<std::string> jobTitles;
  int failAtLine = 0;
  bool cancelAtStart = false;
  std::deque<PrintLog> jobs;

 private:
  std::vector<std::string> names_;
  std::string current_;
};

}  // namespace quarro::test
