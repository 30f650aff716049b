#include "platform/std_file_system.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/api/error.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quarro {
namespace {

namespace fs = std::filesystem;

fs::path ToPath(const std::string& utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string ToUtf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

std::int64_t ToEpochSeconds(fs::file_time_type t) {
  const auto sys = std::chrono::file_clock::to_sys(t);
  return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

SystemError ToError(const std::error_code& ec, const std::string& path) {
  return SystemError(ec, ec.message() + ": " + path);
}

// Folders we may not enter, or that vanished, are walked as empty.
bool IsUnlistable(const std::error_code& ec) {
  return ec == std::errc::permission_denied || ec == std::errc::no_such_file_or_directory ||
         ec == std::errc::not_a_directory || ec == std::errc::operation_not_permitted;
}

struct PathFolder final : OpenFolder {
  explicit PathFolder(fs::path p) : path(std::move(p)) {}
  fs::path path;
};

}  // namespace

std::unique_ptr<OpenFolder> StdFileSystem::Open(OpenFolder* parent, const std::string& native) {
  if (parent == nullptr) return std::make_unique<PathFolder>(ToPath(native));
  return std::make_unique<PathFolder>(static_cast<PathFolder*>(parent)->path / ToPath(native));
}

void StdFileSystem::List(OpenFolder& folder, FolderListing& out) {
  out.Clear();
  const fs::path& path = static_cast<PathFolder&>(folder).path;
  const std::string native = ToUtf8(path);
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) {
    if (IsUnlistable(ec)) return;
    throw ToError(ec, native);
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::error_code entryError;
    const fs::file_status status = entry.symlink_status(entryError);
    if (entryError) continue;  // gone since the folder was read
    const std::string name = ToUtf8(entry.path().filename());
    if (fs::is_directory(status)) {
      out.AddFolder(name);
      continue;
    }
    std::int64_t size = 0;
    if (fs::is_regular_file(status)) {
      size = static_cast<std::int64_t>(entry.file_size(entryError));
      if (entryError) continue;
    }
    const auto written = entry.last_write_time(entryError);
    if (entryError) continue;
    out.AddFile(name, size, ToEpochSeconds(written));
  }
  if (ec && !IsUnlistable(ec)) throw ToError(ec, native);
}

void StdFileSystem::RequireFolder(const std::string& native) {
  std::error_code ec;
  fs::directory_iterator it(ToPath(native), ec);
  if (ec) throw ToError(ec, native);
}

std::optional<std::int64_t> StdFileSystem::ModifiedTime(const std::string& native) {
  std::error_code ec;
  const auto t = fs::last_write_time(ToPath(native), ec);
  if (ec == std::errc::no_such_file_or_directory) return std::nullopt;
  if (ec) throw ToError(ec, native);
  return ToEpochSeconds(t);
}

std::FILE* StdFileSystem::OpenFile(const std::string& path, FileUse use) {
  // The standard library cannot open without following links nor set a
  // file's mode as it is created: the checks are made on the name first.
  std::error_code ec;
  const fs::file_status status = use == FileUse::WriteReport ? fs::status(ToPath(path), ec)
                                                             : fs::symlink_status(ToPath(path), ec);
  if (!ec && fs::exists(status) && !fs::is_regular_file(status)) {
    throw SystemError(ProgramErrc::kFileAccess, "Path/File access error: " + path + " is not a regular file");
  }
  const char* mode = "rb";
  if (use == FileUse::CreateOwn) {
    // Never emptied: the file may have a second name still in use. It loses
    // this name and a new one is made in its place ("x": never an existing one).
    fs::remove(ToPath(path), ec);
    if (ec) throw ToError(ec, path);
    mode = "wbx";
  } else if (use == FileUse::WriteReport) {
    mode = "wb";
  }
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr) throw ErrnoError(errno, path);
  return file;
}

LockAttempt StdFileSystem::TryLock(const std::string& /*path*/) {
  // No lock the standard library offers is released when its process dies,
  // so none is taken: on such systems two runs on one program folder are not
  // kept apart.
  LockAttempt attempt;
  attempt.lock = std::make_unique<HeldLock>();
  return attempt;
}

void StdFileSystem::Link(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(ToPath(to), ec))) {
    throw ToError(std::make_error_code(std::errc::file_exists), to);
  }
  fs::create_hard_link(ToPath(from), ToPath(to), ec);
  if (!ec) return;
  // A file system without links: the second name is a copy.
  ec.clear();
  fs::copy_file(ToPath(from), ToPath(to), fs::copy_options::none, ec);
  if (ec) throw ToError(ec, to);
  FlushToDisk(to);
}

void StdFileSystem::FlushToDisk(const std::string& path) {
  // The standard library cannot force data to the disk; the system's own
  // call does it for the file's descriptor.
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  if (file == nullptr) throw ErrnoError(errno, path);
#if defined(_WIN32)
  const bool flushed = _commit(_fileno(file)) == 0;
#else
  const bool flushed = ::fsync(fileno(file)) == 0;
#endif
  const int err = errno;
  std::fclose(file);
  if (!flushed) throw ErrnoError(err, path);
}

void StdFileSystem::Rename(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(ToPath(from), ToPath(to), ec);
  if (ec) throw ToError(ec, to);
}

void StdFileSystem::FlushFolder(const std::string& path) {
#if defined(_WIN32)
  (void)path;  // the system offers no flush of a folder there
#else
  const fs::path folder = ToPath(path).parent_path();
  const std::string native = folder.empty() ? std::string(".") : ToUtf8(folder);
  std::FILE* dir = std::fopen(native.c_str(), "r");
  if (dir == nullptr) throw ErrnoError(errno, native);
  const bool flushed = ::fsync(fileno(dir)) == 0;
  const int err = errno;
  std::fclose(dir);
  if (!flushed) throw ErrnoError(err, native);
#endif
}

void StdFileSystem::Remove(const std::string& path) noexcept {
  std::error_code ignored;
  fs::remove(ToPath(path), ignored);
}

}  // namespace quarro
