// What the walk and the runs ask of the file system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarro {

struct FileInfo {
  std::string name;     // as a record carries it (unrecordable characters substituted)
  std::int64_t size = 0;
  std::int64_t mtime = 0;  // last modified, seconds since 1970-01-01 UTC
  bool caseTwin = false;   // another file of the folder differs from it in letter case only
};

struct SubfolderInfo {
  std::string name;    // as a record carries it
  std::string native;  // the system's own path, for listing it in turn
  bool caseTwin = false;  // another subfolder differs from it in letter case only
};

// One folder's direct contents, each list sorted ascending by the text order.
struct FolderListing {
  std::vector<SubfolderInfo> folders;
  std::vector<FileInfo> files;
  void Clear() {
    folders.clear();
    files.clear();
  }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Lists a folder: every file (hidden ones too) with its size and modified
  // time, measured now, and the subfolders that lie on the same file system.
  // Links are listed as files and never followed. A folder that cannot be
  // listed, or a file that vanishes while it is measured, is not a failure:
  // the folder lists as empty, the file is absent. Other failures throw
  // SystemError.
  virtual void List(const std::string& native, FolderListing& out) = 0;

  // Throws SystemError unless the folder can be listed. A drive's root must
  // be: walked as empty, a drive that is not there would look as if every
  // file on it had gone.
  virtual void RequireFolder(const std::string& native) = 0;

  // The modified time of a file; nullopt when it does not exist. Other
  // failures throw SystemError.
  virtual std::optional<std::int64_t> ModifiedTime(const std::string& native) = 0;

  // Replaces `to` by a copy of `from` as a whole: the copy is written beside
  // `to`, flushed to the disk and renamed over it, so `to` is never left half
  // written. Throws SystemError.
  virtual void ReplaceWithCopy(const std::string& from, const std::string& to) = 0;
};

}  // namespace quarro
