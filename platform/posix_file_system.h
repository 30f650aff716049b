#pragma once

#include <sys/types.h>

#include <optional>
#include <vector>

#include "platform/api/file_system.h"

namespace quarro {

// The file system of a POSIX system. RequireFolder on a drive's root also
// fixes the file system that the following listings stay on. One object
// serves one thread.
class PosixFileSystem final : public FileSystem {
 public:
  void List(const std::string& native, FolderListing& out) override;
  void RequireFolder(const std::string& native) override;
  std::optional<std::int64_t> ModifiedTime(const std::string& native) override;
  std::FILE* Open(const std::string& path, FileUse use) override;
  LockAttempt TryLock(const std::string& path) override;
  void CopyFile(const std::string& from, const std::string& to) override;
  void FlushToDisk(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  void Remove(const std::string& path) noexcept override;

 private:
  std::optional<dev_t> rootDevice_;
  std::vector<char> buffer_ = std::vector<char>(std::size_t{64} * 1024);
};

}  // namespace quarro
