// A file quarro-cli writes for others to read (a picture, the figures for a
// collector) goes to the disk whole: a new file beside it, forced to the
// disk, then renamed over it, so that a reader finds the old file or the new
// one, and a stopped or failed write leaves no part of one.
#pragma once

#include <filesystem>
#include <string_view>

namespace quarro::cli {

// Throws SystemError when the file cannot be written; the new file is then
// removed. The file has the user's usual mode.
void WriteWhole(const std::filesystem::path& target, std::string_view bytes);

}  // namespace quarro::cli
