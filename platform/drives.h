// The drives the program offers. On POSIX systems c: is "/", further letters
// name the other mounted real file systems, the plain text file "drives.txt"
// in the program folder may map letters to any folder ("d=/srv/data", one per
// line), and callers may add mappings of their own; later mappings override
// earlier ones.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/drive.h"

namespace quarro {

struct DriveMapping {
  char letter = 'c';
  std::string folder;
};

inline constexpr const char* kDriveMapFileName = "drives.txt";

// "d=/srv/data" or "d:=/srv/data"; nullopt when it is not of that form.
std::optional<DriveMapping> ParseDriveMapping(std::string_view text);

// A drive letter as a user may write it: "c", "c:" or "C:".
std::optional<char> ParseDriveLetter(std::string_view text);

// The drive text of a letter whose root is `folder`.
std::string DriveText(char letter, std::string_view folder);

// Every drive, sorted by letter: the system's own, then those of the drive
// map file in `homePath`, then `extra`.
std::vector<Drive> DiscoverDrives(const std::string& homePath, const std::vector<DriveMapping>& extra);

const Drive* FindDrive(const std::vector<Drive>& drives, char letter);

}  // namespace quarro
