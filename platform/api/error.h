// Failures as the program reports them: an error code and a description,
// shown to the user as "number : description". The system's own failures
// keep their errno values in the generic category; the program's own failures
// (a write after the file was closed, a report without a header, a printer
// that fails...) have a category of their own, so that 75 is never mistaken
// for EOVERFLOW nor 52 for EBADE.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quarro {

// The program's own error numbers; the user sees them as they have always been.
enum class ProgramErrc : int {
  kBadFileNumber = 52,  // a write or read on a file that is not open
  kInputPastEnd = 62,   // a report ends before its header
  kFileAccess = 75,     // a file the program may not write, or could not write
  kPrinterError = 482,  // the printer or its driver failed
};

class ProgramCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "quarro"; }
  std::string message(int value) const override {
    switch (static_cast<ProgramErrc>(value)) {
      case ProgramErrc::kBadFileNumber: return "Bad file name or number";
      case ProgramErrc::kInputPastEnd: return "Input past end of file";
      case ProgramErrc::kFileAccess: return "Path/File access error";
      case ProgramErrc::kPrinterError: return "Printer error";
    }
    return "Error " + std::to_string(value);
  }
};

inline const std::error_category& ProgramErrorCategory() noexcept {
  static const ProgramCategory category;
  return category;
}

inline std::error_code make_error_code(ProgramErrc e) noexcept { return {static_cast<int>(e), ProgramErrorCategory()}; }

}  // namespace quarro

template <>
struct std::is_error_code_enum<quarro::ProgramErrc> : std::true_type {};

namespace quarro {

class SystemError : public std::runtime_error {
 public:
  SystemError(std::error_code code, const std::string& description) : std::runtime_error(description), code_(code) {}
  SystemError(ProgramErrc code, const std::string& description) : SystemError(make_error_code(code), description) {}
  SystemError(std::errc code, const std::string& description) : SystemError(std::make_error_code(code), description) {}

  const std::error_code& Code() const noexcept { return code_; }
  std::string Description() const { return what(); }
  // "53 : No such file or directory", the form every failure message takes.
  std::string Message() const { return std::to_string(code_.value()) + " : " + Description(); }

 private:
  std::error_code code_;
};

// The failure that errno describes, with the path it concerns where one helps.
inline SystemError ErrnoError(int err, const std::string& path = {}) {
  std::string description = std::strerror(err);
  if (!path.empty()) description += ": " + path;
  return SystemError(std::error_code(err, std::generic_category()), description);
}

}  // namespace quarro
