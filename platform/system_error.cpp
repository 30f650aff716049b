/*
 * Turns an errno value into a SystemError, naming the path when one is given.
 */
#include "platform/system_error.h"

#include <cstring>

namespace quarro {

SystemError ErrnoError(int err, const std::string& path) {
  std::string description = std::strerror(err);
  if (!path.empty()) description += ": " + path;
  return SystemError(err, description);
}

}  // namespace quarro
