#include "platform/posix_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include "engine/text_order.h"
#include "platform/system_error.h"

namespace quarro {
namespace {

// Folders we may not enter, or that vanished, are walked as empty.
bool IsUnlistable(int err) {
  return err == EACCES || err == EPERM || err == ENOENT || err == ENOTDIR || err == ELOOP;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string JoinNative(const std::string& folder, const char* name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

void CopyContents(int from, int to, const std::string& toPath) {
#if defined(__linux__)
  for (;;) {
    const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (n == 0) return;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) throw ErrnoError(errno, toPath);
    break;  // not supported here: fall back to plain reads and writes
  }
#endif
  static constexpr size_t kChunk = 1 << 20;
  std::string buffer(kChunk, '\0');
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), kChunk);
    if (n == 0) return;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ErrnoError(errno);
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        throw ErrnoError(errno, toPath);
      }
      done += w;
    }
  }
}

}  // namespace

void PosixFileSystem::List(const std::string& native, FolderListing& out) {
  out.Clear();
  Fd dfd(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dfd.get() < 0) {
    if (IsUnlistable(errno)) return;
    throw ErrnoError(errno, native);
  }
  struct stat self {};
  if (::fstat(dfd.get(), &self) != 0) throw ErrnoError(errno, native);

  DIR* dir = ::fdopendir(dfd.get());
  if (dir == nullptr) throw ErrnoError(errno, native);
  dfd.release();  // the DIR owns it now
  struct DirCloser {
    DIR* d;
    ~DirCloser() { ::closedir(d); }
  } closer{dir};

  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0 && !IsUnlistable(errno)) throw ErrnoError(errno, native);
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;

    struct stat st {};
    if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone since the folder was read
      if (errno == EACCES || errno == EPERM) {
        // A folder we may read but not enter: its files cannot be measured,
        // so it is walked as empty, like a folder we may not read at all.
        out.Clear();
        return;
      }
      throw ErrnoError(errno, JoinNative(native, name));
    }
    if (S_ISDIR(st.st_mode)) {
      if (st.st_dev != self.st_dev) continue;  // a mount point: another drive
      SubfolderInfo& folder = out.folders.emplace_back();
      folder.name = name;
      SubstituteUnrecordable(folder.name, true);
      folder.native = JoinNative(native, name);
    } else {
      FileInfo& file = out.files.emplace_back();
      file.name = name;
      SubstituteUnrecordable(file.name, true);
      file.size = static_cast<std::int64_t>(st.st_size);
      file.mtime = static_cast<std::int64_t>(st.st_mtime);
    }
  }
  std::sort(out.folders.begin(), out.folders.end(),
            [](const SubfolderInfo& a, const SubfolderInfo& b) { return ListingLess(a.name, b.name); });
  std::sort(out.files.begin(), out.files.end(),
            [](const FileInfo& a, const FileInfo& b) { return ListingLess(a.name, b.name); });
}

void PosixFileSystem::RequireFolder(const std::string& native) {
  Fd dfd(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dfd.get() < 0) throw ErrnoError(errno, native);
}

std::optional<std::int64_t> PosixFileSystem::ModifiedTime(const std::string& native) {
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw ErrnoError(errno, native);
  }
  return static_cast<std::int64_t>(st.st_mtime);
}

void PosixFileSystem::ReplaceWithCopy(const std::string& from, const std::string& to) {
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) throw ErrnoError(errno, from);
  const std::string part = to + ".new";
  Fd out(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (out.get() < 0) throw ErrnoError(errno, part);
  try {
    CopyContents(in.get(), out.get(), part);
    if (::fdatasync(out.get()) != 0) throw ErrnoError(errno, part);
    if (::close(out.release()) != 0) throw ErrnoError(errno, part);
    if (::rename(part.c_str(), to.c_str()) != 0) throw ErrnoError(errno, to);
  } catch (...) {
    ::unlink(part.c_str());
    throw;
  }
}

}  // namespace quarro
