// What the walk and the runs ask of the file system.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quarro {

// A name kept in a listing's store of names: its block, where it starts in
// it and how long it is. Six bytes, so that a file's entry has room for its
// flags beside it.
struct ListedName {
  std::uint16_t block = 0;
  std::uint16_t at = 0;
  std::uint16_t size = 0;

  // Names are kept one after another: the earlier kept ranks first.
  friend bool KeptBefore(ListedName a, ListedName b) { return a.block != b.block ? a.block < b.block : a.at < b.at; }
};

// Names one after another, each followed by a NUL, in blocks that are never
// moved once filled: a folder of 300,000 files costs its names and 32 bytes
// a file, with no string each and no copying as the listing grows. Blocks
// start small, so the listings held on the way down a deep tree stay small.
class NameStore {
 public:
  static constexpr std::size_t kLargestBlock = std::size_t{1} << 16;

  // A name longer than any system allows (64 KB) is cut there.
  ListedName Keep(std::string_view name) {
    const std::size_t size = std::min<std::size_t>(name.size(), UINT16_MAX - 1);
    if (blocks_.empty() || used_ + size + 1 > blockSize_) NewBlock(size + 1);
    char* at = blocks_.back().get() + used_;
    std::copy_n(name.data(), size, at);
    at[size] = '\0';
    const ListedName kept{static_cast<std::uint16_t>(blocks_.size() - 1), static_cast<std::uint16_t>(used_),
                          static_cast<std::uint16_t>(size)};
    used_ += size + 1;
    filled_.back() = static_cast<std::uint32_t>(used_);
    return kept;
  }
  // Calls `visit(ListedName)` for every name, in the order they were kept.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      const char* block = blocks_[b].get();
      for (std::size_t at = 0; at < filled_[b];) {
        const std::size_t size = std::char_traits<char>::length(block + at);
        visit(ListedName{static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(at),
                         static_cast<std::uint16_t>(size)});
        at += size + 1;
      }
    }
  }
  std::string_view Text(ListedName name) const { return {Data(name), name.size}; }
  // The name with its closing NUL, for the system's calls.
  const char* CText(ListedName name) const { return Data(name); }
  char* Data(ListedName name) { return blocks_[name.block].get() + name.at; }
  const char* Data(ListedName name) const { return blocks_[name.block].get() + name.at; }
  void Clear() {
    blocks_.clear();
    filled_.clear();
    used_ = blockSize_ = 0;
  }

 private:
  void NewBlock(std::size_t atLeast) {
    blockSize_ = std::max({atLeast, std::min(kLargestBlock, blockSize_ * 2), std::size_t{256}});
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize_));
    filled_.push_back(0);
    used_ = 0;
  }
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::uint32_t> filled_;  // how much of each block holds names
  std::size_t used_ = 0;
  std::size_t blockSize_ = 0;
};

struct FileInfo {
  ListedName name;        // as the system gives it; the walk makes it recordable
  bool caseTwin = false;  // set by the walk: another file of the folder differs from it in letter case only
  bool linked = false;    // it has more than one name: the listing's `identities` say which file it is
  std::int64_t size = 0;
  std::int64_t mtime = 0;      // last modified, seconds since 1970-01-01 UTC
  std::int64_t allocated = 0;  // the bytes it takes on the disk (less than its size when sparse)
};

// A file with more than one name, so that the space it takes is counted
// once however many of its names the walk meets. Kept beside the entries,
// since few files have a second name.
struct FileIdentity {
  ListedName name;          // the entry's name: the entry is found by it after any sort
  std::uint32_t names = 0;  // how many names the file has
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

struct SubfolderInfo {
  ListedName name;        // as the system gives it; the walk makes it recordable
  ListedName native;      // its name exactly as the system gives it, for opening it in turn
  bool caseTwin = false;  // set by the walk: another subfolder differs from it in letter case only
};

// An entry of a folder that could not be measured, and why.
struct LeftOutEntry {
  ListedName name;  // exactly as the system gives it
  std::error_code error;
};

// One folder's direct contents, in whatever order the system gives them: the
// walk sorts them by its own text order, so no file system has to. Every name
// lives in `names`.
struct FolderListing {
  std::vector<SubfolderInfo> folders;
  std::vector<FileInfo> files;
  NameStore names;
  // The entries left out of `files` because they could not be measured (a
  // folder that may be read but not searched has nothing else): the walk
  // names them to the user. Empty for nearly every folder.
  std::vector<LeftOutEntry> leftOut;
  // The files of `files` marked `linked`, in the order their names were kept.
  std::vector<FileIdentity> identities;

  void Clear() {
    folders.clear();
    files.clear();
    names.Clear();
    leftOut.clear();
    identities.clear();
  }
  ListedName Keep(std::string_view name) { return names.Keep(name); }
  void AddFolder(std::string_view name) {
    const ListedName kept = Keep(name);
    folders.push_back(SubfolderInfo{kept, kept, false});
  }
  // A file that takes as many bytes on the disk as it holds, unless told.
  void AddFile(std::string_view name, std::int64_t size, std::int64_t mtime) { AddFile(name, size, mtime, size); }
  void AddFile(std::string_view name, std::int64_t size, std::int64_t mtime, std::int64_t allocated) {
    files.push_back(FileInfo{Keep(name), false, false, size, mtime, allocated});
  }
  // A file with `names` names (more than one), known by its device and inode.
  void AddLinkedFile(std::string_view name, std::int64_t size, std::int64_t mtime, std::int64_t allocated,
                     const FileIdentity& identity) {
    AddFile(name, size, mtime, allocated);
    files.back().linked = true;
    identities.push_back(identity);
    identities.back().name = files.back().name;
  }
  // The identity of a file marked `linked`; null for any other.
  const FileIdentity* IdentityOf(const FileInfo& file) const {
    if (!file.linked) return nullptr;
    const auto at = std::lower_bound(identities.begin(), identities.end(), file.name,
                                     [](const FileIdentity& id, ListedName name) { return KeptBefore(id.name, name); });
    return at != identities.end() && !KeptBefore(file.name, at->name) ? &*at : nullptr;
  }
  void LeaveOut(ListedName name, std::error_code why) { leftOut.push_back(LeftOutEntry{name, why}); }
  std::string_view Text(ListedName name) const { return names.Text(name); }
  std::string_view Name(const FileInfo& file) const { return Text(file.name); }
  std::string_view Name(const SubfolderInfo& folder) const { return Text(folder.name); }
  std::string_view Native(const SubfolderInfo& folder) const { return Text(folder.native); }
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
  UpdateOwn,   // a file the program keeps (the settings), read and written in place; created empty when missing
  WriteReport  // the report the user named, created or emptied for writing
};

// A lock that one process at a time may hold; released when destroyed, or by
// the system when the process ends however it ends.
class HeldLock {
 public:
  virtual ~HeldLock() = default;
};

// An entry of one of the program's own folders as it stands there: a link
// is an entry of its own, never followed.
struct OwnEntry {
  std::string name;
  bool regular = false;  // a regular file: not a link, a folder, a FIFO, a device
  std::uint64_t size = 0;
  std::int64_t mtime = 0;  // last modified, seconds since 1970-01-01 UTC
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

  // Whether folders may be listed ahead of the walk on other threads: then
  // OpenAhead and List may run on several threads at once, beside the walk's
  // own Open and List, each call on a folder of its own.
  virtual bool CanListAhead() const { return false; }

  // Opens a subfolder as Open does, from any thread, once the drive's root
  // is open. The folder it gives holds what it needs for as long as it
  // lives: it may outlive `parent`, and Open may open its subfolders in turn.
  virtual std::unique_ptr<OpenFolder> OpenAhead(OpenFolder& parent, const std::string& native) {
    return Open(&parent, native);
  }

  // Lists an open folder: every file (hidden ones too) with its size,
  // modified time and the bytes it takes on the disk, measured now (and,
  // for a file with more than one name, which file it is), and the
  // subfolders. Links are listed as
  // files and never followed. A folder that cannot be listed, or a file that
  // vanishes while it is measured, is not a failure: the folder lists as
  // empty, the file is absent. A file the system refuses to measure is left
  // out alone, named in `leftOut`, and the rest of the folder is listed.
  // Other failures throw SystemError.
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

  // The data folder, before anything in it is read or written: throws
  // SystemError unless it is a folder (reached through a link or not) that
  // belongs to the user and that no other user may write to; a folder
  // another user could write to would let them forge a snapshot, or plant a
  // link where the program writes. A file system that can tell remembers the
  // folder: from then on every folder below it that one of the program's
  // files lies in is opened without following links.
  virtual void CheckDataFolder(const std::string& path) = 0;

  // Makes one of the program's folders inside the data folder (its history,
  // its reports) when it is missing, private to the user (0700). One that is
  // there must be a folder of the user's own, not reached through a link;
  // a wider mode is narrowed. Throws SystemError.
  virtual void MakeOwnFolder(const std::string& path) = 0;

  // The entries of one of the program's own folders, in no particular
  // order; a folder that is not there has none. Throws SystemError, also
  // when a link or a file stands in the folder's place.
  virtual std::vector<OwnEntry> ListOwnFolder(const std::string& path) = 0;

  // Whether the system's table of file systems to mount names `native` as a
  // mount point while nothing is mounted there now: its folder then holds
  // what lies below the disk, not the drive.
  virtual bool IsUnmountedMountPoint(const std::string& /*native*/) { return false; }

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
  // cannot give a file two names (FAT, exFAT) may refuse with EPERM,
  // ENOTSUP, EOPNOTSUPP or EXDEV (see IsLinkRefused), or make `to` a private
  // copy instead.
  virtual void Link(const std::string& from, const std::string& to) = 0;
  // Gives `from` the name `to` in one step, replacing the file of that name.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Returns once the names given and replaced in the folder that holds
  // `path` are on the disk.
  virtual void FlushFolder(const std::string& path) = 0;
  // Removes the file if it is there; never fails.
  virtual void Remove(const std::string& path) noexcept = 0;
};

// Whether an error of FileSystem::Link says the file system gives no file a
// second name, rather than that something went wrong.
inline bool IsLinkRefused(const std::error_code& error) {
  return error == std::errc::operation_not_permitted || error == std::errc::not_supported ||
         error == std::errc::operation_not_supported || error == std::errc::cross_device_link;
}

}  // namespace quarro
