#pragma once

#include "platform/api/file_system.h"

namespace quarro {

// The file system through the standard library alone: the implementation
// for systems without the POSIX calls (Windows), where names cannot hold a
// backslash or a double quote anyway. Paths are UTF-8. The commit's steps and
// the run's lock use the system's own calls on Windows; elsewhere it keeps no
// two runs apart: TryLock always grants its lock.
class StdFileSystem final : public FileSystem {
 public:
  // A folder is known by its path: nothing is held open, and any thread may
  // open and list folders at once.
  std::unique_ptr<OpenFolder> Open(OpenFolder* parent, const std::string& native) override;
  bool CanListAhead() const override { return true; }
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
};

}  // namespace quarro
