// A drive's exclusions as the user keeps them: the file "exclude-c.txt" in
// the data folder beside drives.txt, one pattern a line (engine/exclusions.h
// says what a pattern means). Blank lines and lines that start with # say
// nothing; a line that cannot be a pattern is named with its number and left
// out. The file is read and written through the file system: never through
// a link, written whole to a new private file that then takes its place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/exclusions.h"
#include "platform/api/file_system.h"

namespace quarro {

struct ExclusionList {
  std::vector<std::string> patterns;  // in the file's order
  // Each line not taken: ".../exclude-c.txt line 3: it has a [ with no ] to
  // close it: [abc".
  std::vector<std::string> problems;
};

// The path of drive `letter`'s list in the data folder `homePath`.
std::string ExclusionListPath(const std::string& homePath, char letter);

// The drive's list; none when there is no file. Throws SystemError: the
// data folder may be changed by others, a link, FIFO or device stands in the
// file's place, it cannot be read.
ExclusionList ReadExclusionList(FileSystem& fs, const std::string& homePath, char letter);

// Adds a pattern at the end of the drive's list, its other lines kept as
// they were. Returns why it was not added (it is empty, cannot be a
// pattern, or is there already), empty when it was. Throws SystemError when
// the list cannot be read or written.
std::string AddExclusion(FileSystem& fs, const std::string& homePath, char letter, std::string_view pattern);
// Takes every line of the pattern out of the drive's list. Returns why not
// (the list holds no such pattern), empty when done.
std::string RemoveExclusion(FileSystem& fs, const std::string& homePath, char letter, std::string_view pattern);

// The walk's exclusions: the drive's list and then `extra` (patterns given
// for one run). A pattern of `extra` that cannot be taken throws SystemError;
// the list's problems go to `problems`.
Exclusions LoadExclusions(FileSystem& fs, const std::string& homePath, char letter,
                          const std::vector<std::string>& extra, std::vector<std::string>& problems);

}  // namespace quarro
