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

// The lowest letter from d: to z: that no drive in `drives` uses.
std::optional<char> NextFreeLetter(const std::vector<Drive>& drives);

// The mappings of the drive map file in `homePath`, in the file's order; a
// missing file holds none.
std::vector<DriveMapping> ReadDriveMap(const std::string& homePath);

// Adds a mapping to, or removes every mapping of a letter from, the drive
// map file in `homePath`; its other lines stay as they were. The file is
// written whole to a new file of the owner's alone (0600) that then takes
// its place, so a reader finds the old file or the new, never part of one,
// and a link in its place is replaced, not followed. Throws SystemError.
void AddDriveMapping(const std::string& homePath, const DriveMapping& mapping);
void RemoveDriveMapping(const std::string& homePath, char letter);

}  // namespace quarro
