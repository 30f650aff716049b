// A drive: a letter, its drive text (the letter, a colon and, where the
// folder has a name of its own, a blank and that name in square brackets,
// e.g. "d: [data]") and the folder that is its root.
#pragma once

#include <string>

namespace quarro {

struct Drive {
  char letter = 'c';
  std::string text;  // as the drive lists show it
  std::string root;  // the system's path of the drive's root folder
  friend bool operator==(const Drive&, const Drive&) = default;
};

}  // namespace quarro
