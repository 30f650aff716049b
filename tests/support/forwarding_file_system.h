// A file system double that hands every call to a real one; a test overrides
// only the calls it wants to watch or bend.
#pragma once

#include "platform/api/file_system.h"

namespace quarro::test {

// Each override hands its arguments on unchanged and returns whatever the wrapped object gives
// back, so results and exceptions reach the caller as they would without the double. A derived
// class replaces the calls a test cares about and can still do the real work through real_ or the
// base version. Calls that the real file system makes to itself do not come back through these
// overrides.
class ForwardingFileSystem : public FileSystem {
 public:
  // Only a reference is kept, so the real file system must outlive this object.
  explicit ForwardingFileSystem(FileSystem& real) : real_(real) {}

  std::unique_ptr<OpenFolder> Open(OpenFolder* parent, const std::string& native) override {
    return real_.Open(parent, native);
  }
  void List(OpenFolder& folder, FolderListing& out) override { real_.List(folder, out); }
  void RequireFolder(const std::string& native) override { real_.RequireFolder(native); }
  std::optional<std::int64_t> ModifiedTime(const std::string& native) override { return real_.ModifiedTime(native); }
  std::FILE* OpenFile(const std::string& path, FileUse use) override { return real_.OpenFile(path, use); }
  LockAttempt TryLock(const std::string& path) override { return real_.TryLock(path); }
  void FlushToDisk(const std::string& path) override { real_.FlushToDisk(path); }
  void Link(const std::string& from, const std::string& to) override { real_.Link(from, to); }
  void Rename(const std::string& from, const std::string& to) override { real_.Rename(from, to); }
  void FlushFolder(const std::string& path) override { real_.FlushFolder(path); }
  // An override in a derived double must be noexcept too; an exception that leaves it ends the
  // program.
  void Remove(const std::string& path) noexcept override { real_.Remove(path); }
  void CheckDataFolder(const std::string& path) override { real_.CheckDataFolder(path); }
  void MakeOwnFolder(const std::string& path) override { real_.MakeOwnFolder(path); }
  std::vector<OwnEntry> ListOwnFolder(const std::string& path) override { return real_.ListOwnFolder(path); }
  bool IsUnmountedMountPoint(const std::string& native) override { return real_.IsUnmountedMountPoint(native); }

 protected:
  FileSystem& real_;
};

}  // namespace quarro::test
