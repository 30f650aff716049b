#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/api/file_system.h"

namespace quarro {

class PosixFolder;

// The file system of a POSIX system. Opening a drive's root fixes what the
// walk below it stays on: the root's device, and the mount points below it
// in the mount table, which are never entered. Each subfolder is opened
// relative to its parent's descriptor; of the folders on the walk's path at
// most kMaxOpenFolders hold a descriptor at once, the others are opened
// again from the nearest one that does when the walk returns to them. One
// thread walks; others may list ahead of it (OpenAhead, List): a folder they
// open holds its descriptor until it is let go. Once the data folder is
// checked, the program's own files below it are reached through folders
// opened one by one without following links.
class PosixFileSystem final : public FileSystem {
 public:
  static constexpr int kMaxOpenFolders = 64;

  std::unique_ptr<OpenFolder> Open(OpenFolder* parent, const std::string& native) override;
  bool CanListAhead() const override { return true; }
  std::unique_ptr<OpenFolder> OpenAhead(OpenFolder& parent, const std::string& native) override;
  void List(OpenFolder& folder, FolderListing& out) override;
  void RequireFolder(const std::string& native) override;
  std::optional<std::int64_t> ModifiedTime(const std::string& native) override;
  std::FILE* OpenFile(const std::string& path, FileUse use) override;
  LockAttempt TryLock(const std::string& path) override;
  void FlushToDisk(const std::string& path) override;
  void Link(const std::string& from, const std::string& to) override;
  void Rename(const std::string& from, const std::string& to) override;
  void FlushFolder(const std::string& path) override;
  void Remove(const std::string& path) noexcept override;
  void CheckDataFolder(const std::string& path) override;
  void MakeOwnFolder(const std::string& path) override;
  std::vector<OwnEntry> ListOwnFolder(const std::string& path) override;
  bool IsUnmountedMountPoint(const std::string& native) override;

 private:
  friend class PosixFolder;
  std::unique_ptr<OpenFolder> OpenRoot(const std::string& native);
  bool Reopen(PosixFolder& folder);
  void CloseShallowest(PosixFolder& deepest);
  // Opens `native` in `parent`, or gives -1 for a folder walked as empty.
  int OpenSubfolder(const PosixFolder& parent, const std::string& path, const std::string& native, struct stat& st);

  dev_t rootDevice_ = 0;
  std::size_t rootLength_ = 0;                   // of the root's path, less a closing slash
  std::unordered_set<std::string> mountPoints_;  // below the root, as the part of the path after it
  int openDescriptors_ = 0;                      // of the walking thread's folders
  std::string dataFolder_;                       // once checked: the folders below it are opened without links
};

}  // namespace quarro
