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
#include "platform/api/file_system.h"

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

// Whether a folder is named from the root of its file system ("/srv/data",
// on Windows "D:\\data" or "\\\\server\\share"), not from a working folder.
bool IsFullPath(std::string_view folder);

// The folder made a full path from the working folder now; a full path
// stays as it is.
std::string FullPathFromHere(std::string_view folder);

struct DiscoveredDrives {
  std::vector<Drive> drives;
  // One text for each line of the drive map file that was not taken, e.g.
  // "/home/me/.local/share/quarro95/drives.txt line 3: the folder must be a
  // full path: data/x".
  std::vector<std::string> problems;
};

// Every drive, sorted by letter: the system's own, then those of the drive
// map file in `homePath`, then `extra`.
DiscoveredDrives DiscoverDrives(const std::string& homePath, const std::vector<DriveMapping>& extra);
// `base` (sorted by letter) with the drive map file's drives over it.
DiscoveredDrives WithMappedDrives(std::vector<Drive> base, const std::string& homePath);

const Drive* FindDrive(const std::vector<Drive>& drives, char letter);

// The lowest letter from d: to z: that no drive in `drives` uses.
std::optional<char> NextFreeLetter(const std::vector<Drive>& drives);

struct DriveMap {
  std::vector<DriveMapping> mappings;  // in the file's order
  std::vector<std::string> problems;   // the lines not taken, each with its number and why
};

// The mappings of the drive map file in `homePath`; a missing file holds
// none. Blank lines and lines that start with # say nothing. A line that is
// not L=DIR, names no letter from a to z, or a folder that is not a full path
// (which would follow whatever folder the program runs in) is not taken, and
// said in `problems`.
DriveMap ReadDriveMap(const std::string& homePath);

// Adds a mapping to, or removes every mapping of a letter from, the drive
// map file in `homePath`; its other lines stay as they were. The file is
// written whole to a new file of the owner's alone (0600) that then takes
// its place, so a reader finds the old file or the new, never part of one,
// and a link in its place is refused, never followed. Throws SystemError.
void AddDriveMapping(FileSystem& fs, const std::string& homePath, const DriveMapping& mapping);
void RemoveDriveMapping(FileSystem& fs, const std::string& homePath, char letter);

}  // namespace quarro
