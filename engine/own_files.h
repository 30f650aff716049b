// Outputs the user names (a report, the changes file, a PDF) never replace a
// file the program keeps in its data folder: its snapshots and their
// companions, the settings, the lock and the drive map, every file of its
// history and of its reports folder, nor a picture, sound or help file
// shipped with it, whatever link or ".." leads there.
#pragma once

#include <string>
#include <string_view>

namespace quarro {

// Throws SystemError (75, "Path/File access error") when `path` would
// write over such a file: by name when it is not there yet, by identity
// (any name of the same file) when it is. Also when it is not a regular
// file (a FIFO, a device, a folder) or its folder does not exist, so that a
// run finds every output wrong before it opens any. `role` names the output
// in the message: "a report", "the changes file", "a PDF".
void RefuseOwnFileAsOutput(const std::string& path, const std::string& homePath, std::string_view role);

}  // namespace quarro
