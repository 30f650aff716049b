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
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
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

#if defined(_WIN32)
// The system's error as the errno value that means the same, so that every
// failure reads alike whichever call made it.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    default: return EIO;
  }
}

SystemError LastError(const std::string& path) { return ErrnoError(ErrnoOf(::GetLastError()), path); }
#endif

// Opens a stream on a UTF-8 path; null with errno set when it cannot.
std::FILE* OpenStream(const std::string& path, const char* mode) {
#if defined(_WIN32)
  // The narrow C calls would read the path in the system's code page.
  const std::wstring wide = ToPath(path).wstring();
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return ::_wfopen(wide.c_str(), wideMode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

// Creates a new file for writing, never one that is there already.
std::FILE* CreateNewStream(const std::string& path) {
#if defined(_WIN32)
  // The C library there has no "x" mode: the system's own call makes sure.
  const HANDLE handle = ::CreateFileW(ToPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(::GetLastError());
    return nullptr;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
  if (fd < 0) {
    ::CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = ::_fdopen(fd, "wb");
  if (file == nullptr) ::_close(fd);
  return file;
#else
  return std::fopen(path.c_str(), "wbx");
#endif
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
    const std::string name = ToUtf8(entry.path().filename());
    // A file gone since the folder was read is simply absent; one that
    // cannot be measured is left out alone and named, never dropped unseen.
    std::error_code entryError;
    const auto leaveOut = [&] {
      if (entryError != std::errc::no_such_file_or_directory) out.LeaveOut(out.Keep(name), entryError);
    };
    const fs::file_status status = entry.symlink_status(entryError);
    if (entryError) {
      leaveOut();
      continue;
    }
    if (fs::is_directory(status)) {
      out.AddFolder(name);
      continue;
    }
    std::int64_t size = 0;
    if (fs::is_regular_file(status)) {
      size = static_cast<std::int64_t>(entry.file_size(entryError));
      if (entryError) {
        leaveOut();
        continue;
      }
    }
    const auto written = entry.last_write_time(entryError);
    if (entryError) {
      leaveOut();
      continue;
    }
    // The standard library tells neither the space a file takes nor its
    // other names without a call of its own for each file (on Windows one
    // that opens it): every file counts as taking its size, once a name.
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
  std::FILE* file = nullptr;
  if (use == FileUse::UpdateOwn) {
    file = OpenStream(path, "r+b");
    if (file == nullptr && errno == ENOENT) file = OpenStream(path, "w+b");
  } else if (use == FileUse::CreateOwn) {
    // Never emptied: the file may have a second name still in use. It loses
    // this name and a new one is made in its place, never an existing one.
    fs::remove(ToPath(path), ec);
    if (ec) throw ToError(ec, path);
    file = CreateNewStream(path);
  } else {
    file = OpenStream(path, use == FileUse::WriteReport ? "wb" : "rb");
  }
  if (file == nullptr) throw ErrnoError(errno, path);
  return file;
}

#if defined(_WIN32)
namespace {

// A byte far past the process id is locked, so the id can be read while
// another process holds the lock.
constexpr DWORD kLockedByteHigh = 1;

class WindowsLock final : public HeldLock {
 public:
  explicit WindowsLock(HANDLE handle) : handle_(handle) {}
  ~WindowsLock() override { ::CloseHandle(handle_); }  // closing releases the lock
  WindowsLock(const WindowsLock&) = delete;
  WindowsLock& operator=(const WindowsLock&) = delete;

 private:
  HANDLE handle_;
};

// The process id the holder wrote just after taking the lock; an empty file
// is read again for a moment.
long ReadHolder(HANDLE handle) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    char text[32] = {};
    OVERLAPPED at{};
    DWORD n = 0;
    if (::ReadFile(handle, text, sizeof text - 1, &n, &at) != 0 && n > 0) {
      long pid = 0;
      for (DWORD i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) pid = pid * 10 + (text[i] - '0');
      if (pid > 0) return pid;
    }
    ::Sleep(10);
  }
  return 0;
}

}  // namespace
#endif

LockAttempt StdFileSystem::TryLock(const std::string& path) {
  LockAttempt attempt;
#if defined(_WIN32)
  // A lock on a byte of the file, which the system releases when the
  // process ends however it ends.
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(ToPath(path), ec);
  if (!ec && fs::exists(status) && !fs::is_regular_file(status)) {
    throw SystemError(ProgramErrc::kFileAccess, "Path/File access error: " + path + " is not a regular file");
  }
  const HANDLE handle = ::CreateFileW(ToPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw LastError(path);
  OVERLAPPED at{};
  at.OffsetHigh = kLockedByteHigh;
  if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) == 0) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      ::CloseHandle(handle);
      throw ErrnoError(ErrnoOf(error), path);
    }
    attempt.holder = ReadHolder(handle);
    ::CloseHandle(handle);
    return attempt;
  }
  attempt.lock = std::make_unique<WindowsLock>(handle);
  const std::string pid = std::to_string(::GetCurrentProcessId()) + "\n";
  OVERLAPPED start{};
  DWORD written = 0;
  if (::SetEndOfFile(handle) == 0 ||
      ::WriteFile(handle, pid.data(), static_cast<DWORD>(pid.size()), &written, &start) == 0) {
    throw LastError(path);
  }
#else
  // No lock the standard library offers is released when its process dies,
  // so none is taken: on such systems two runs on one program folder are not
  // kept apart.
  (void)path;
  attempt.lock = std::make_unique<HeldLock>();
#endif
  return attempt;
}

void StdFileSystem::Link(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(ToPath(to), ec))) {
    throw ToError(std::make_error_code(std::errc::file_exists), to);
  }
#if defined(_WIN32)
  if (::CreateHardLinkW(ToPath(to).c_str(), ToPath(from).c_str(), nullptr) != 0) return;
#else
  fs::create_hard_link(ToPath(from), ToPath(to), ec);
  if (!ec) return;
#endif
  // A file system without links: the second name is a copy.
  ec.clear();
  fs::copy_file(ToPath(from), ToPath(to), fs::copy_options::none, ec);
  if (ec) throw ToError(ec, to);
  FlushToDisk(to);
}

void StdFileSystem::FlushToDisk(const std::string& path) {
  // The standard library cannot force data to the disk; the system's own
  // call does it for the file's handle. The file is opened for writing:
  // Windows flushes nothing through a handle that may only read.
  std::FILE* file = OpenStream(path, "r+b");
  if (file == nullptr) throw ErrnoError(errno, path);
#if defined(_WIN32)
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
  const bool flushed = handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle) != 0;
  const int err = flushed ? 0 : ErrnoOf(::GetLastError());
#else
  const bool flushed = ::fsync(fileno(file)) == 0;
  const int err = errno;
#endif
  std::fclose(file);
  if (!flushed) throw ErrnoError(err, path);
}

void StdFileSystem::Rename(const std::string& from, const std::string& to) {
#if defined(_WIN32)
  // One step that replaces the file of that name, never a copy, and returns
  // once the change of names is on the disk.
  if (::MoveFileExW(ToPath(from).c_str(), ToPath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
      0) {
    throw LastError(to);
  }
#else
  std::error_code ec;
  fs::rename(ToPath(from), ToPath(to), ec);
  if (ec) throw ToError(ec, to);
#endif
}

void StdFileSystem::FlushFolder(const std::string& path) {
#if defined(_WIN32)
  // Rename wrote its change of names through to the disk already; the
  // system offers no flush of a folder.
  (void)path;
#else
  const fs::path folder = ToPath(path).parent_path();
  const std::string native = folder.empty() ? std::string(".") : ToUtf8(folder);
  std::FILE* dir = OpenStream(native, "r");
  if (dir == nullptr) throw ErrnoError(errno, native);
  const bool flushed = ::fsync(fileno(dir)) == 0;
  const int err = errno;
  std::fclose(dir);
  if (!flushed) throw ErrnoError(err, native);
#endif
}

void StdFileSystem::CheckDataFolder(const std::string& path) {
  // Who owns a folder, and who else may write to it, the standard library
  // cannot tell; it is the user's own profile folder on Windows.
  std::error_code ec;
  const fs::file_status status = fs::status(ToPath(path), ec);
  if (!fs::exists(status)) {
    throw SystemError(std::errc::no_such_file_or_directory, "The data folder " + path + " does not exist");
  }
  if (!fs::is_directory(status)) {
    throw SystemError(std::errc::not_a_directory, "The data folder " + path + " is not a folder");
  }
}

void StdFileSystem::MakeOwnFolder(const std::string& path) {
  std::error_code ec;
  const fs::path folder = ToPath(path);
  fs::file_status status = fs::symlink_status(folder, ec);
  if (!fs::exists(status)) {
    fs::create_directory(folder, ec);
    if (ec) throw ToError(ec, path);
    status = fs::symlink_status(folder, ec);
  }
  if (!fs::is_directory(status)) {
    throw SystemError(ProgramErrc::kFileAccess, "Path/File access error: " + path + " is not a folder of Quarro's own");
  }
#if !defined(_WIN32)
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
#endif
}

std::vector<OwnEntry> StdFileSystem::ListOwnFolder(const std::string& path) {
  std::vector<OwnEntry> entries;
  std::error_code ec;
  const fs::path folder = ToPath(path);
  const fs::file_status status = fs::symlink_status(folder, ec);
  if (!fs::exists(status)) return entries;
  if (!fs::is_directory(status)) {
    throw SystemError(ProgramErrc::kFileAccess, "Path/File access error: " + path + " is not a folder of Quarro's own");
  }
  fs::directory_iterator it(folder, ec);
  if (ec) throw ToError(ec, path);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code entryError;
    const fs::file_status entryStatus = it->symlink_status(entryError);
    if (entryError) continue;  // gone since the folder was read
    OwnEntry entry{ToUtf8(it->path().filename()), fs::is_regular_file(entryStatus), 0, 0};
    if (entry.regular) {
      entry.size = static_cast<std::uint64_t>(it->file_size(entryError));
      const auto written = it->last_write_time(entryError);
      if (!entryError) entry.mtime = ToEpochSeconds(written);
    }
    entries.push_back(std::move(entry));
  }
  if (ec) throw ToError(ec, path);
  return entries;
}

void StdFileSystem::Remove(const std::string& path) noexcept {
  std::error_code ignored;
  fs::remove(ToPath(path), ignored);
}

}  // namespace quarro
