// The small line files the program keeps in its data folder for the user to
// edit too (the drive map, a drive's exclusions): read and written through
// the file system, so that a link in their place is refused, never followed.
#pragma once

#include <string>
#include <vector>

#include "platform/api/file_system.h"

namespace quarro {

// The file's lines as they are (a closing carriage return taken off each);
// none when there is no file. Throws SystemError, also when a link, a FIFO
// or a device stands in its place.
std::vector<std::string> ReadOwnLines(FileSystem& fs, const std::string& path);

// Writes the lines whole to a new file of the owner's alone (0600) beside
// it, which then takes its place in one step: a reader finds the old file
// or the new, never part of one. Throws SystemError.
void ReplaceOwnLines(FileSystem& fs, const std::string& path, const std::vector<std::string>& lines);

}  // namespace quarro
