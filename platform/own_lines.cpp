/*
 * Reads a small text file into lines and writes such a file back whole. Streams come from the
 * given file system and are closed here. A replacement goes to a ".new" neighbour, which is
 * flushed and renamed before the folder is flushed.
 */
#include "platform/own_lines.h"

#include <cstdio>
#include <sstream>
#include <system_error>

#include "platform/api/error.h"

namespace quarro {

std::vector<std::string> ReadOwnLines(FileSystem& fs, const std::string& path) {
  std::vector<std::string> lines;
  std::FILE* file = nullptr;
  try {
    file = fs.OpenFile(path, FileUse::ReadOwn);
  } catch (const SystemError& e) {
    if (e.Code() == std::errc::no_such_file_or_directory) return lines;
    throw;
  }
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  // Asked before fclose ends the stream; unchecked, a failed read would pass for a shorter file.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) throw SystemError(std::errc::io_error, "cannot read " + path);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void ReplaceOwnLines(FileSystem& fs, const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\n");
  const std::string temp = path + ".new";
  try {
    std::FILE* out = fs.OpenFile(temp, FileUse::CreateOwn);
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // The close comes first so that it happens even after a short write, and because buffered data
    // may fail only there.
    if (std::fclose(out) != 0 || !written) throw SystemError(std::errc::io_error, "cannot write " + temp);
    fs.FlushToDisk(temp);
    fs.Rename(temp, path);
  } catch (...) {
    fs.Remove(temp);
    throw;
  }
  // A failure here still throws, although the new lines are already in place.
  fs.FlushFolder(path);
}

}  // namespace quarro
