// A failure of a system operation, carried to the place that reports it as
// its error number, " : " and its description.
#pragma once

#include <stdexcept>
#include <string>

namespace quarro {

class SystemError : public std::runtime_error {
 public:
  SystemError(int code, const std::string& description)
      : std::runtime_error(description), code_(code) {}
  int Code() const noexcept { return code_; }
  std::string Description() const { return what(); }
  // "53 : No such file or directory", the form every failure message takes.
  std::string Message() const { return std::to_string(code_) + " : " + Description(); }

 private:
  int code_;
};

// The failure that errno describes, with the path it concerns where one helps.
SystemError ErrnoError(int err, const std::string& path = {});

}  // namespace quarro
