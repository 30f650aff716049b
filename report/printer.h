// What report printing asks of a printer, in twips (1,440 to the inch) from
// the top-left corner of the page's printable area. The window program uses
// the Qt printers; tests use a recording printer.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/twips.h"

namespace quarro {

// The user cancelled a question the printer asked before it could print
// (the name of a PDF file). Nothing was printed; it is no failure.
class PrintCancelled : public std::runtime_error {
 public:
  PrintCancelled() : std::runtime_error("print cancelled") {}
};

// One print job. Every operation may throw SystemError when the printer
// fails; the job then has to be ended by KillDoc.
class Printer {
 public:
  virtual ~Printer() = default;

  virtual std::string DeviceName() const = 0;
  // The file the job writes, for a printer that writes one (a PDF), once
  // it is known; empty for a printer.
  virtual std::string Destination() const { return {}; }
  virtual void SetFont(std::string_view name, double points) = 0;
  // Line height of the current font, leading included.
  virtual double LineHeight() const = 0;

  virtual double CurrentX() const = 0;
  virtual double CurrentY() const = 0;
  virtual void SetCurrentX(double twips) = 0;
  virtual void SetCurrentY(double twips) = 0;

  // Prints the text at the current position, which then moves to x = 0 of
  // the next line, one line height further down. Nothing wraps: text past
  // the right edge of the printable area is lost.
  virtual void PrintLine(std::string_view text) = 0;
  // Starts a new page; the position goes to its top-left corner.
  virtual void NewPage() = 0;
  // Sends the whole job to the printer.
  virtual void EndDoc() = 0;
  // Drops the job: nothing of it reaches the printer. Never throws.
  virtual void KillDoc() noexcept = 0;
};

// The printable area of a page, in twips.
struct PageSpace {
  double width = 0;
  double height = 0;
};

// The installed printers, and the current one that printing uses.
class Printers {
 public:
  virtual ~Printers() = default;
  // Device names in the system's order.
  virtual std::vector<std::string> DeviceNames() const = 0;
  virtual const std::string& Current() const = 0;
  virtual void SetCurrent(const std::string& deviceName) = 0;
  // The printable area of the current printer's page.
  virtual PageSpace PrintableArea() const = 0;
  // A new job on the current printer, for the report named `reportTitle`
  // (a printer that writes a file suggests a name made from it). Throws
  // SystemError.
  virtual std::unique_ptr<Printer> OpenJob(std::string_view reportTitle) = 0;
};

}  // namespace quarro
