/*
 * Replaces a file by writing a temporary one in the same folder, flushing it and renaming it over
 * the target. Each step runs only while the earlier ones succeeded, and a failure removes the
 * temporary file before throwing.
 */
#include "cli/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "platform/api/error.h"

namespace quarro::cli {

void WriteWhole(const std::filesystem::path& target, std::string_view bytes) {
#if defined(_WIN32)
  const std::string part = target.string() + ".part";
#else
  const std::string part =
      (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(getpid()) + ".part")).string();
#endif
  // "x": a file (or a link) already there is never written through.
  std::FILE* out = std::fopen(part.c_str(), "wx");
  if (out == nullptr) throw ErrnoError(errno, part);
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
  // Kept at once, since later calls may overwrite errno.
  int error = errno;
#if !defined(_WIN32)
  // fflush only hands the bytes to the system; fsync must precede the rename, or a crash could
  // leave the new name on incomplete data.
  if (written && fsync(fileno(out)) != 0) {
    written = false;
    error = errno;
  }
#endif
  if (std::fclose(out) != 0 && written) {
    written = false;
    error = errno;
  }
  std::error_code renamed;
  if (written) std::filesystem::rename(part, target, renamed);
  if (!written || renamed) {
    std::remove(part.c_str());
    if (renamed) throw SystemError(renamed, "cannot rename " + part + " to " + target.string());
    throw ErrnoError(error != 0 ? error : EIO, part);
  }
}

}  // namespace quarro::cli
