#include "runs/commit.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "engine/drive_names.h"

namespace quarro {
namespace {

// Closes a stream when it goes; Close() reports what closing finds.
class Stream {
 public:
  Stream(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
  ~Stream() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  std::FILE* Get() const { return file_; }
  void Close() {
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) throw ErrnoError(errno != 0 ? errno : EIO, path_);
  }

 private:
  std::FILE* file_;
  std::string path_;
};

void CopyOwnFile(FileSystem& fs, const std::string& from, const std::string& to) {
  Stream in(fs.OpenFile(from, FileUse::ReadOwn), from);
  Stream out(fs.OpenFile(to, FileUse::CreateOwn), to);
  std::string buffer(std::size_t{1} << 20, '\0');
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in.Get());
    if (n == 0) break;
    if (std::fwrite(buffer.data(), 1, n, out.Get()) != n) throw ErrnoError(errno != 0 ? errno : EIO, to);
  }
  if (std::ferror(in.Get()) != 0) throw ErrnoError(errno != 0 ? errno : EIO, from);
  out.Close();
  fs.FlushToDisk(to);
}

}  // namespace

void CommitSnapshot(FileSystem& fs, const std::string& tempSnapshot, const std::string& snapshot,
                    const SnapshotCompanion* companion) {
  const std::string part = snapshot + kSnapshotPartSuffix;
  // A part left by a run that was killed: the run's lock is held, so no
  // other run is making it. The link then gives the name afresh.
  fs.Remove(part);
  try {
    if (companion != nullptr) fs.FlushToDisk(companion->part);
    fs.FlushToDisk(tempSnapshot);
    bool linked = true;
    try {
      fs.Link(tempSnapshot, part);
    } catch (const SystemError& e) {
      if (!IsLinkRefused(e.Code())) throw;
      linked = false;  // the temporary name goes with the rename
    }
    fs.Rename(linked ? part : tempSnapshot, snapshot);
  } catch (...) {
    fs.Remove(part);
    if (companion != nullptr) fs.Remove(companion->part);
    throw;
  }
  // The snapshot is committed: whatever fails now, its rename is made
  // lasting first.
  std::optional<SystemError> failed;
  if (companion != nullptr) {
    try {
      fs.Rename(companion->part, companion->path);
    } catch (const SystemError& e) {
      fs.Remove(companion->part);
      failed = e;
    }
  }
  try {
    fs.FlushFolder(snapshot);
  } catch (const SystemError& e) {
    throw CommitIncomplete(e);
  }
  if (failed) throw CommitIncomplete(*failed);
}

void KeepCopyOf(FileSystem& fs, const std::string& from, const std::string& to) {
  // A copy, not a second name: it is private whatever the file's mode was,
  // and every file system can make one.
  fs.Remove(to);
  CopyOwnFile(fs, from, to);
}

}  // namespace quarro
