// What the walk and the runs ask of the file system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarro {

struct FileInfo {
  std::string name;  // as the system gives it; the walk makes it recordable
  std::int64_t size = 0;
  std::int64_t mtime = 0;  // last modified, seconds since 1970-01-01 UTC
  bool caseTwin = false;   // set by the walk: another file of the folder differs from it in letter case only
};

struct SubfolderInfo {
  std::string name;       // as the system gives it; the walk makes it recordable
  std::string native;     // its name exactly as the system gives it, for opening it in turn
  bool caseTwin = false;  // set by the walk: another subfolder differs from it in letter case only
};

// One folder's direct contents, in whatever order the system gives them: the
// walk sorts them by its own text order, so no file system has to.
struct FolderListing {
  std::vector<SubfolderInfo> folders;
  std::vector<FileInfo> files;
  void Clear() {
    folders.clear();
    files.clear();
  }
};

// A folder the walk has entered. A file system may hold the folder itself
// open, so that each subfolder is opened relative to it and the length of a
// path never limits the walk. The walk is depth-first: it lets go of a folder
// before it opens the next one beside it.
class OpenFolder {
 public:
  virtual ~OpenFolder() = default;
};

// How the program opens a file of its own or the user's report.
enum class FileUse {
  ReadOwn,     // a file the program keeps (a snapshot, the temporary one), for reading
  CreateOwn,   // a file the program keeps, made anew for writing (see OpenFile)
  WriteReport  // the report the user named, created or emptied for writing
};

// A lock that one process at a time may hold; released when destroyed, or by
// the system when the process ends however it ends.
class HeldLock {
 public:
  virtual ~HeldLock() = default;
};

struct LockAttempt {
  std::unique_ptr<HeldLock> lock;  // null when another process holds it
  long holder = 0;                 // then: that process's id, 0 when unknown
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a folder for the walk: a drive's root by its path (`parent` null),
  // or a subfolder of an open folder by its name as the system gives it
  // (SubfolderInfo::native). Null for a folder the walk does not enter and
  // walks as empty: one that cannot be opened (the disk failing throws
  // SystemError instead) and a mount point below the root.
  virtual std::unique_ptr<OpenFolder> Open(OpenFolder* parent, const std::string& native) = 0;

  // Lists an open folder: every file (hidden ones too) with its size and
  // modified time, measured now, and the subfolders. Links are listed as
  // files and never followed. A folder that cannot be listed, or a file that
  // vanishes while it is measured, is not a failure: the folder lists as
  // empty, the file is absent. Other failures throw SystemError.
  virtual void List(OpenFolder& folder, FolderListing& out) = 0;

  // Throws SystemError unless the folder can be listed. A drive's root must
  // be: walked as empty, a drive that is not there would look as if every
  // file on it had gone.
  virtual void RequireFolder(const std::string& native) = 0;

  // The modified time of a file; nullopt when it does not exist. Other
  // failures throw SystemError.
  virtual std::optional<std::int64_t> ModifiedTime(const std::string& native) = 0;

  // Opens a file; throws SystemError. The program's own files are never
  // reached through a link and must be regular files: a FIFO, a device or a
  // folder in their place is refused at once, never waited on. Files the
  // program creates for itself are private to the user (0600); an existing
  // one keeps its mode unless that is wider, then it is narrowed. A report
  // may be reached through a link but must be a regular file too. The
  // caller owns the stream and closes it.
  // CreateOwn never empties a file: the file that has the name now (after a
  // commit the temporary snapshot is a second name of the snapshot) only
  // loses that name, and a new private file is created in its place. While
  // the stream is written, a file system may already start moving its data
  // to the disk, so that the commit's FlushToDisk has little left to wait for.
  virtual std::FILE* OpenFile(const std::string& path, FileUse use) = 0;

  // Takes the lock of `path` (created private when missing) without waiting,
  // and writes this process's id into it. When another process holds it,
  // returns no lock and that process's id as it wrote it. Throws SystemError.
  virtual LockAttempt TryLock(const std::string& path) = 0;

  // The steps of a commit (see runs/commit.h); each throws SystemError.
  // Returns once the file's data is on the disk. The file must be a regular
  // one, not reached through a link.
  virtual void FlushToDisk(const std::string& path) = 0;
  // Gives the regular file `from` the second name `to`; `to` must not exist
  // (a name taken, by a file or a link, is a failure). A file system that
  // cannot give a file two names makes `to` a private copy instead.
  virtual void Link(const std::string& from, const std::string& to) = 0;
  // Gives `from` the name `to` in one step, replacing the file of that name.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Returns once the names given and replaced in the folder that holds
  // `path` are on the disk.
  virtual void FlushFolder(const std::string& path) = 0;
  // Removes the file if it is there; never fails.
  virtual void Remove(const std::string& path) noexcept = 0;
};

}  // namespace quarro
