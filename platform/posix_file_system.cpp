#include "platform/posix_file_system.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include "platform/api/error.h"
#include "platform/mount_table.h"

namespace quarro {

// A folder on the walk's path: its descriptor while it holds one, and what
// opens it again when it does not. A folder listed ahead of the walk holds
// its descriptor for as long as it lives, names no parent and is left out
// of the walking thread's count.
class PosixFolder final : public OpenFolder {
 public:
  PosixFolder(PosixFileSystem& fs, PosixFolder* parent, std::string path, std::string name, const struct stat& st)
      : fs_(fs), parent_(parent), path_(std::move(path)), name_(std::move(name)), dev_(st.st_dev), ino_(st.st_ino) {}
  ~PosixFolder() override { Close(); }
  PosixFolder(const PosixFolder&) = delete;
  PosixFolder& operator=(const PosixFolder&) = delete;

  void Hold(int fd) {
    fd_ = fd;
    counted_ = true;
    ++fs_.openDescriptors_;
  }
  void HoldAhead(int fd) { fd_ = fd; }
  void Close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    if (counted_) --fs_.openDescriptors_;
  }

  PosixFileSystem& fs_;
  PosixFolder* parent_;  // null for the root
  std::string path_;     // for messages and the mount table
  std::string name_;
  dev_t dev_;
  ino_t ino_;
  int fd_ = -1;
  bool counted_ = false;
};

namespace {

// Folders we may not enter, or that vanished, are walked as empty.
bool IsUnlistable(int err) { return err == EACCES || err == EPERM || err == ENOENT || err == ENOTDIR || err == ELOOP; }

// A folder that cannot be opened is walked as empty unless the disk fails, or
// the system has no descriptor or memory left: then a folder left out would
// look as if everything in it had been deleted.
bool IsFailure(int err) { return err == EIO || err == EMFILE || err == ENFILE || err == ENOMEM; }

constexpr int kSubfolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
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

// What stands at a path that should be a regular file, for a refusal.
const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a link";
  return "not a regular file";
}

SystemError NotRegularFile(mode_t mode, const std::string& path) {
  return SystemError(ProgramErrc::kFileAccess,
                     "Path/File access error: " + path + " is " + KindOf(mode) + ", not a regular file");
}

// Why an open failed, as the user should read it: a link or a FIFO where
// one of the program's own files belongs is named as such.
SystemError OpenFailure(int err, int dirFd, const char* name, const std::string& path, bool followLinks) {
  struct stat st {};
  const int found = ::fstatat(dirFd, name, &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
  if (found == 0 && !S_ISREG(st.st_mode) && (err == ELOOP || err == ENXIO || err == EISDIR || err == EMLINK)) {
    return NotRegularFile(st.st_mode, path);
  }
  return ErrnoError(err, path);
}

// Opens a file that must be a regular one without ever waiting on it: a FIFO
// or a device opened without O_NONBLOCK may block until another process
// comes. Once the descriptor is known to be a regular file, it blocks again.
// The file is `name` in the open folder `dirFd` (AT_FDCWD: `name` is a path);
// `path` names it in messages.
Fd OpenRegularAt(int dirFd, const char* name, const std::string& path, int flags, mode_t mode) {
  const bool followLinks = (flags & O_NOFOLLOW) == 0;
  Fd fd(::openat(dirFd, name, flags | O_NONBLOCK | O_CLOEXEC, mode));
  if (fd.get() < 0) throw OpenFailure(errno, dirFd, name, path, followLinks);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw ErrnoError(errno, path);
  if (!S_ISREG(st.st_mode)) throw NotRegularFile(st.st_mode, path);
  if ((flags & O_CREAT) != 0 && mode == 0600 && (st.st_mode & 0077) != 0) {
    // A file of our own made by an older version or by hand: it becomes private.
    if (::fchmod(fd.get(), st.st_mode & 0700) != 0) throw ErrnoError(errno, path);
  }
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) throw ErrnoError(errno, path);
  return fd;
}

Fd OpenRegular(const std::string& path, int flags, mode_t mode) {
  return OpenRegularAt(AT_FDCWD, path.c_str(), path, flags, mode);
}

// Gives up the name of one of the program's files, so that it can be made
// anew: the file itself is never emptied, since it may have another name
// still in use. Only a regular file loses its name; anything else standing
// there is refused.
void TakeNameAway(int dirFd, const char* name, const std::string& path) {
  struct stat st {};
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return;
    throw ErrnoError(errno, path);
  }
  if (!S_ISREG(st.st_mode)) throw NotRegularFile(st.st_mode, path);
  if (::unlinkat(dirFd, name, 0) != 0 && errno != ENOENT) throw ErrnoError(errno, path);
}

// The last name of a path, and the folder before it ("." when it has none).
struct PathParts {
  std::string folder;
  std::string name;
};

PathParts SplitPath(const std::string& path) {
  const std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Whether the group of a folder is the user's own alone: the user's primary
// group, with no other member. Such a group may write to the data folder
// (systems that give every user a group of their own make folders so).
bool IsOwnGroup(gid_t gid) {
  if (gid != ::getgid()) return false;
  const struct group* entry = ::getgrgid(gid);  // NOLINT(concurrency-mt-unsafe): read at once, on one thread
  if (entry == nullptr) return false;
  const struct passwd* user = ::getpwuid(::geteuid());  // NOLINT(concurrency-mt-unsafe)
  for (char* const* member = entry->gr_mem; *member != nullptr; ++member) {
    if (user == nullptr || std::strcmp(*member, user->pw_name) != 0) return false;
  }
  return true;
}

#if defined(__linux__)
// A new file written through a stream whose data the system starts writing
// to the disk every few megabytes, without waiting for it: the flush at the
// commit then finds little left to do.
class WritebackFile {
 public:
  explicit WritebackFile(int fd) : fd_(fd) {}

  static std::FILE* Open(Fd fd) {
    auto* file = new WritebackFile(fd.get());  // NOLINT(cppcoreguidelines-owning-memory): the stream owns it
    const cookie_io_functions_t calls{nullptr, &WritebackFile::Write, nullptr, &WritebackFile::Close};
    std::FILE* stream = ::fopencookie(file, "wb", calls);
    if (stream == nullptr) {
      delete file;  // NOLINT(cppcoreguidelines-owning-memory)
      throw ErrnoError(errno);
    }
    fd.release();
    return stream;
  }

 private:
  static constexpr off_t kStep = 8 << 20;

  static ssize_t Write(void* cookie, const char* data, size_t size) {
    auto& file = *static_cast<WritebackFile*>(cookie);
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(file.fd_, data + done, size - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return static_cast<ssize_t>(done);  // 0 with errno set tells the stream it failed
      }
      done += static_cast<size_t>(n);
    }
    file.written_ += static_cast<off_t>(done);
    if (file.written_ - file.started_ >= kStep) {
      // Only a hint: a system that declines it loses nothing but time.
      ::sync_file_range(file.fd_, file.started_, file.written_ - file.started_, SYNC_FILE_RANGE_WRITE);
      file.started_ = file.written_;
    }
    return static_cast<ssize_t>(done);
  }

  static int Close(void* cookie) {
    auto* file = static_cast<WritebackFile*>(cookie);
    const int result = ::close(file->fd_);
    delete file;  // NOLINT(cppcoreguidelines-owning-memory)
    return result;
  }

  int fd_;
  off_t written_ = 0;  // bytes written so far
  off_t started_ = 0;  // bytes whose writing to the disk has been started
};
#endif

class FlockLock final : public HeldLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}

 private:
  Fd fd_;  // closing it releases the lock
};

// The process id the holder of a lock wrote into it; it writes it just after
// taking the lock, so an empty file is read again for a moment.
long ReadHolder(int fd) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n > 0) {
      long pid = 0;
      for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) pid = pid * 10 + (text[i] - '0');
      if (pid > 0) return pid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// The resolved path of a folder, or the path itself when it cannot be
// resolved.
std::string Resolved(const std::string& native) {
  char* real = ::realpath(native.c_str(), nullptr);
  if (real == nullptr) return native;
  std::string path(real);
  std::free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath allocates with malloc
  return path;
}

std::string ReadMountTable() {
  std::ifstream in("/proc/self/mountinfo");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The entries of an open folder, read in large blocks: on Linux straight
// from the system, elsewhere through the C library's directory stream.
class EntryReader {
 public:
#if defined(__linux__)
  EntryReader(int fd, std::vector<char>& buffer) : fd_(fd), buffer_(buffer) {}
  // 1 with the next entry, 0 at the end, -1 on failure (errno says why).
  int Next(const char*& name, unsigned char& type) {
    if (pos_ >= end_) {
      long n = 0;
      // A signal that arrives while the entries are read is no failure of
      // the folder: the same read is made again.
      do {
        n = ::syscall(SYS_getdents64, fd_, buffer_.data(), buffer_.size());
      } while (n < 0 && errno == EINTR);
      if (n < 0) return -1;
      if (n == 0) return 0;
      pos_ = 0;
      end_ = static_cast<size_t>(n);
    }
    // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name
    const char* record = buffer_.data() + pos_;
    unsigned short length = 0;
    std::memcpy(&length, record + 16, sizeof length);
    type = static_cast<unsigned char>(record[18]);
    name = record + 19;
    pos_ += length;
    return 1;
  }

 private:
  int fd_;
  std::vector<char>& buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
#else
  EntryReader(int fd, std::vector<char>&) : dir_(::fdopendir(::dup(fd))) {}
  ~EntryReader() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;
  int Next(const char*& name, unsigned char& type) {
    if (dir_ == nullptr) return -1;
    errno = 0;
    const dirent* entry = ::readdir(dir_);
    if (entry == nullptr) return errno != 0 ? -1 : 0;
    name = entry->d_name;
    type = entry->d_type;
    return 1;
  }

 private:
  DIR* dir_;
#endif
};

}  // namespace

std::unique_ptr<OpenFolder> PosixFileSystem::OpenRoot(const std::string& native) {
  const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (IsFailure(errno)) throw ErrnoError(errno, native);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw ErrnoError(err, native);
  }
  auto root = std::make_unique<PosixFolder>(*this, nullptr, native, native, st);
  root->Hold(fd);
  rootDevice_ = st.st_dev;
  rootLength_ = native.size() - (!native.empty() && native.back() == '/' ? 1 : 0);
  mountPoints_.clear();
  for (std::string& point : MountPointsBelow(ReadMountTable(), Resolved(native))) mountPoints_.insert(std::move(point));
  return root;
}

int PosixFileSystem::OpenSubfolder(const PosixFolder& parent, const std::string& path, const std::string& native,
                                   struct stat& st) {
  // A mount point is known by its path before it is touched: a server that
  // does not answer cannot stop the walk.
  if (!mountPoints_.empty() && mountPoints_.count(path.substr(rootLength_)) != 0) return -1;
  const int fd = ::openat(parent.fd_, native.c_str(), kSubfolderFlags);
  if (fd < 0) {
    if (IsFailure(errno)) throw ErrnoError(errno, path);
    return -1;
  }
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw ErrnoError(err, path);
  }
  // A folder on another file system than the drive's root is a mount point
  // too: another drive, walked as empty.
  if (st.st_dev != rootDevice_) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::unique_ptr<OpenFolder> PosixFileSystem::Open(OpenFolder* parent, const std::string& native) {
  if (parent == nullptr) return OpenRoot(native);
  auto& up = static_cast<PosixFolder&>(*parent);
  if (up.fd_ < 0 && !Reopen(up)) return nullptr;
  std::string path = JoinNative(up.path_, native.c_str());
  struct stat st {};
  const int fd = OpenSubfolder(up, path, native, st);
  if (fd < 0) return nullptr;
  auto folder = std::make_unique<PosixFolder>(*this, &up, std::move(path), native, st);
  folder->Hold(fd);
  if (openDescriptors_ > kMaxOpenFolders) CloseShallowest(*folder);
  return folder;
}

std::unique_ptr<OpenFolder> PosixFileSystem::OpenAhead(OpenFolder& parent, const std::string& native) {
  // `parent` is the root or a folder opened ahead: neither gives its
  // descriptor up while it lives.
  auto& up = static_cast<PosixFolder&>(parent);
  std::string path = JoinNative(up.path_, native.c_str());
  if (up.fd_ < 0) throw ErrnoError(EBADF, path);
  struct stat st {};
  const int fd = OpenSubfolder(up, path, native, st);
  if (fd < 0) return nullptr;
  auto folder = std::make_unique<PosixFolder>(*this, nullptr, std::move(path), native, st);
  folder->HoldAhead(fd);
  return folder;
}

// Opens again, from the nearest folder above it that holds a descriptor, a
// folder whose descriptor was given up. False when one of the folders on the
// way cannot be opened or is no longer the one the walk entered (moved away
// since): the rest of that folder is walked as empty.
bool PosixFileSystem::Reopen(PosixFolder& folder) {
  std::vector<PosixFolder*> way;
  for (PosixFolder* f = &folder; f != nullptr && f->fd_ < 0; f = f->parent_) way.push_back(f);
  if (way.back()->parent_ == nullptr) return false;  // the root let go: nothing to open from
  for (size_t i = way.size(); i > 0; --i) {
    PosixFolder& f = *way[i - 1];
    const int fd = ::openat(f.parent_->fd_, f.name_.c_str(), kSubfolderFlags);
    if (fd < 0) {
      if (IsFailure(errno)) throw ErrnoError(errno, f.path_);
      return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_dev != f.dev_ || st.st_ino != f.ino_) {
      ::close(fd);
      return false;
    }
    f.Hold(fd);
  }
  CloseShallowest(folder);
  return true;
}

// Gives up the descriptors of the folders nearest the root (the root's own
// excepted) until no more than kMaxOpenFolders are held.
void PosixFileSystem::CloseShallowest(PosixFolder& deepest) {
  std::vector<PosixFolder*> holding;
  for (PosixFolder* f = &deepest; f->parent_ != nullptr; f = f->parent_) {
    if (f->fd_ >= 0) holding.push_back(f);
  }
  for (size_t i = holding.size(); i > 1 && openDescriptors_ > kMaxOpenFolders; --i) holding[i - 1]->Close();
}

void PosixFileSystem::List(OpenFolder& open, FolderListing& out) {
  out.Clear();
  auto& folder = static_cast<PosixFolder&>(open);
  if (folder.fd_ < 0 && !Reopen(folder)) return;
  const std::string& native = folder.path_;

  // First every name, with its type as the listing gives it; then, with the
  // count known, every entry is measured into lists made once to size. Each
  // thread that lists keeps its own buffers.
  thread_local std::vector<char> buffer(std::size_t{64} * 1024);
  thread_local std::string types;  // the type of each entry, in the listing's order
  types.clear();
  std::size_t subfolders = 0;
  {
    EntryReader entries(folder.fd_, buffer);
    const char* name = nullptr;
    unsigned char type = DT_UNKNOWN;
    for (;;) {
      const int more = entries.Next(name, type);
      if (more < 0) {
        if (IsUnlistable(errno)) break;
        throw ErrnoError(errno, native);
      }
      if (more == 0) break;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      out.names.Keep(name);
      types.push_back(static_cast<char>(type));
      if (type == DT_DIR) ++subfolders;
    }
  }
  out.folders.reserve(subfolders);
  out.files.reserve(types.size() - subfolders);

  std::size_t index = 0;
  out.names.ForEach([&](ListedName kept) {
    const unsigned char type = static_cast<unsigned char>(types[index++]);
    if (type == DT_DIR) {  // a folder needs no measuring: it is listed on entry
      out.folders.push_back(SubfolderInfo{kept, kept, false});
      return;
    }
    const char* name = out.names.CText(kept);
    struct stat st {};
    if (::fstatat(folder.fd_, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return;  // gone since the folder was read
      if (errno == EACCES || errno == EPERM) {
        // Refused for this entry alone (every entry, in a folder we may read
        // but not search): the rest of the folder is still recorded, and the
        // walk names what is missing rather than report it deleted unseen.
        out.LeaveOut(kept, std::error_code(errno, std::generic_category()));
        return;
      }
      throw ErrnoError(errno, JoinNative(native, name));
    }
    if (S_ISDIR(st.st_mode)) {
      if (st.st_dev == folder.dev_) out.folders.push_back(SubfolderInfo{kept, kept, false});
      return;
    }
    // The space it takes comes with the same call: blocks of 512 bytes.
    const auto size = static_cast<std::int64_t>(st.st_size);
    const auto mtime = static_cast<std::int64_t>(st.st_mtime);
    const auto allocated = static_cast<std::int64_t>(st.st_blocks) * 512;
    if (st.st_nlink > 1) {
      out.files.push_back(FileInfo{kept, false, true, size, mtime, allocated});
      out.identities.push_back(FileIdentity{kept, static_cast<std::uint32_t>(st.st_nlink),
                                            static_cast<std::uint64_t>(st.st_dev),
                                            static_cast<std::uint64_t>(st.st_ino)});
      return;
    }
    out.files.push_back(FileInfo{kept, false, false, size, mtime, allocated});
  });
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

namespace {

// A folder of the program's own: below the data folder each folder on the
// way is opened without following a link, so that nobody can turn one into a
// link to a place of their choosing; the data folder itself, and any folder
// outside it, may be reached through links as the user set them up.
Fd OpenFolderOf(const std::string& dataFolder, const std::string& folder) {
  const bool below = !dataFolder.empty() && folder.size() > dataFolder.size() &&
                     folder.compare(0, dataFolder.size(), dataFolder) == 0 &&
                     (folder[dataFolder.size()] == '/' || dataFolder == "/");
  Fd fd(::open(below ? dataFolder.c_str() : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) throw ErrnoError(errno, below ? dataFolder : folder);
  if (!below) return fd;
  std::string_view rest = std::string_view(folder).substr(dataFolder.size());
  std::string walked = dataFolder;
  while (!rest.empty()) {
    const size_t start = rest.find_first_not_of('/');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const std::string name(rest.substr(0, rest.find('/')));
    rest.remove_prefix(name.size());
    walked += '/' + name;
    if (name == "." || name == "..") {
      throw SystemError(ProgramErrc::kFileAccess, "Path/File access error: " + walked + " leads out of the folder");
    }
    Fd next(::openat(fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) {
      const int err = errno;
      struct stat st {};
      if ((err == ELOOP || err == ENOTDIR) && ::fstatat(fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        throw SystemError(ProgramErrc::kFileAccess, "Path/File access error: " + walked + " is " + KindOf(st.st_mode) +
                                                        ", not a folder of Quarro's own");
      }
      throw ErrnoError(err, walked);
    }
    fd = std::move(next);
  }
  return fd;
}

// A folder's path without its closing slash ("/" stays "/").
std::string FolderPath(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

std::FILE* PosixFileSystem::OpenFile(const std::string& path, FileUse use) {
  Fd fd(-1);
  if (use == FileUse::WriteReport) {
    // The user's own file, wherever the user's links lead.
    fd = OpenRegular(path, O_WRONLY | O_CREAT, 0666);
    // Emptied only now that it is known to be a regular file.
    if (::ftruncate(fd.get(), 0) != 0) throw ErrnoError(errno, path);
  } else {
    const PathParts parts = SplitPath(path);
    const Fd folder = OpenFolderOf(dataFolder_, parts.folder);
    if (use == FileUse::ReadOwn) {
      fd = OpenRegularAt(folder.get(), parts.name.c_str(), path, O_RDONLY | O_NOFOLLOW, 0);
    } else if (use == FileUse::UpdateOwn) {
      fd = OpenRegularAt(folder.get(), parts.name.c_str(), path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    } else {
      TakeNameAway(folder.get(), parts.name.c_str(), path);
      // O_EXCL: a name taken again meanwhile, even by a link, is never written through.
      fd = OpenRegularAt(folder.get(), parts.name.c_str(), path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
#if defined(__linux__)
      return WritebackFile::Open(std::move(fd));
#endif
    }
  }
  const char* mode = use == FileUse::ReadOwn ? "rb" : use == FileUse::UpdateOwn ? "r+b" : "wb";
  std::FILE* file = ::fdopen(fd.get(), mode);
  if (file == nullptr) throw ErrnoError(errno, path);
  fd.release();
  return file;
}

LockAttempt PosixFileSystem::TryLock(const std::string& path) {
  const PathParts parts = SplitPath(path);
  const Fd folder = OpenFolderOf(dataFolder_, parts.folder);
  Fd fd = OpenRegularAt(folder.get(), parts.name.c_str(), path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
  LockAttempt attempt;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) throw ErrnoError(errno, path);
    attempt.holder = ReadHolder(fd.get());
    return attempt;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd.get(), 0) != 0 || ::pwrite(fd.get(), pid.data(), pid.size(), 0) < 0) {
    throw ErrnoError(errno, path);
  }
  attempt.lock = std::make_unique<FlockLock>(fd.release());
  return attempt;
}

void PosixFileSystem::FlushToDisk(const std::string& path) {
  const PathParts parts = SplitPath(path);
  const Fd folder = OpenFolderOf(dataFolder_, parts.folder);
  const Fd file = OpenRegularAt(folder.get(), parts.name.c_str(), path, O_WRONLY | O_NOFOLLOW, 0);
  if (::fdatasync(file.get()) != 0) throw ErrnoError(errno, path);
}

void PosixFileSystem::Link(const std::string& from, const std::string& to) {
  const PathParts source = SplitPath(from);
  const PathParts target = SplitPath(to);
  const Fd sourceFolder = OpenFolderOf(dataFolder_, source.folder);
  const Fd targetFolder = OpenFolderOf(dataFolder_, target.folder);
  struct stat st {};
  if (::fstatat(sourceFolder.get(), source.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    throw ErrnoError(errno, from);
  }
  if (!S_ISREG(st.st_mode)) throw NotRegularFile(st.st_mode, from);
  // A link never follows a link it is given: `from` is the very file looked at.
  if (::linkat(sourceFolder.get(), source.name.c_str(), targetFolder.get(), target.name.c_str(), 0) != 0) {
    throw ErrnoError(errno, to);
  }
}

void PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  const PathParts source = SplitPath(from);
  const PathParts target = SplitPath(to);
  const Fd sourceFolder = OpenFolderOf(dataFolder_, source.folder);
  const Fd targetFolder = OpenFolderOf(dataFolder_, target.folder);
  if (::renameat(sourceFolder.get(), source.name.c_str(), targetFolder.get(), target.name.c_str()) != 0) {
    throw ErrnoError(errno, to);
  }
}

void PosixFileSystem::FlushFolder(const std::string& path) {
  const PathParts parts = SplitPath(path);
  const Fd folder = OpenFolderOf(dataFolder_, parts.folder);
  if (::fsync(folder.get()) != 0) throw ErrnoError(errno, parts.folder);
}

void PosixFileSystem::Remove(const std::string& path) noexcept {
  try {
    const PathParts parts = SplitPath(path);
    const Fd folder = OpenFolderOf(dataFolder_, parts.folder);
    ::unlinkat(folder.get(), parts.name.c_str(), 0);
  } catch (...) {
    // Nothing there to remove, or nothing that may be reached.
  }
}

void PosixFileSystem::CheckDataFolder(const std::string& path) {
  const std::string folder = FolderPath(path);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      throw SystemError(std::errc::no_such_file_or_directory, "The data folder " + folder + " does not exist");
    }
    throw ErrnoError(errno, folder);
  }
  if (!S_ISDIR(st.st_mode)) {
    throw SystemError(std::errc::not_a_directory, "The data folder " + folder + " is not a folder");
  }
  if (st.st_uid != ::geteuid()) {
    throw SystemError(ProgramErrc::kFileAccess, "The data folder " + folder + " belongs to another user (" +
                                                    std::to_string(st.st_uid) +
                                                    "); Quarro keeps its files only in a folder of the user's own");
  }
  if ((st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && !IsOwnGroup(st.st_gid))) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    throw SystemError(ProgramErrc::kFileAccess,
                      "The data folder " + folder + " may be written by other users (mode " + mode +
                          "); Quarro keeps its files only in a folder no one else may change: chmod go-w " + folder);
  }
  dataFolder_ = folder;
}

void PosixFileSystem::MakeOwnFolder(const std::string& path) {
  const PathParts parts = SplitPath(FolderPath(path));
  const Fd parent = OpenFolderOf(dataFolder_, parts.folder);
  if (::mkdirat(parent.get(), parts.name.c_str(), 0700) != 0 && errno != EEXIST) {
    throw ErrnoError(errno, FolderPath(path));
  }
  // Opened as OpenFolderOf opens it: a link in its place is refused.
  const Fd folder = OpenFolderOf(dataFolder_.empty() ? parts.folder : dataFolder_, FolderPath(path));
  struct stat st {};
  if (::fstat(folder.get(), &st) != 0) throw ErrnoError(errno, FolderPath(path));
  if (st.st_uid != ::geteuid()) {
    throw SystemError(ProgramErrc::kFileAccess,
                      "Path/File access error: " + FolderPath(path) + " belongs to another user");
  }
  if ((st.st_mode & 0077) != 0 && ::fchmod(folder.get(), 0700) != 0) throw ErrnoError(errno, FolderPath(path));
}

std::vector<OwnEntry> PosixFileSystem::ListOwnFolder(const std::string& path) {
  std::vector<OwnEntry> entries;
  const std::string folderPath = FolderPath(path);
  Fd folder(-1);
  try {
    folder = OpenFolderOf(dataFolder_.empty() ? SplitPath(folderPath).folder : dataFolder_, folderPath);
  } catch (const SystemError& e) {
    if (e.Code() == std::errc::no_such_file_or_directory) return entries;
    throw;
  }
  DIR* dir = ::fdopendir(::dup(folder.get()));
  if (dir == nullptr) throw ErrnoError(errno, folderPath);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    struct stat st {};
    if (::fstatat(folder.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone since it was listed
    entries.push_back(OwnEntry{name, S_ISREG(st.st_mode), static_cast<std::uint64_t>(st.st_size),
                               static_cast<std::int64_t>(st.st_mtime)});
  }
  const int err = errno;
  ::closedir(dir);
  if (err != 0) throw ErrnoError(err, folderPath);
  return entries;
}

bool PosixFileSystem::IsUnmountedMountPoint(const std::string& native) {
  std::ifstream fstab("/etc/fstab");
  if (!fstab) return false;
  std::ostringstream text;
  text << fstab.rdbuf();
  return IsDeclaredButUnmounted(text.str(), ReadMountTable(), FolderPath(Resolved(native)));
}

}  // namespace quarro
