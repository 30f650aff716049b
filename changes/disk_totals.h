// What each folder of a drive takes on the disk, kept beside its snapshot in
// "Ddf" + tag + "Dir.ddf.disk" by every run that commits a snapshot. A text
// file of lines ended by carriage return and line feed; its first line names
// the snapshot it belongs to by that file's fingerprint (its length and
// hash), so that a file that does not belong to the drive's snapshot (a
// crash between the two renames, a snapshot from before such files) is
// known and never used; then the fingerprint of the exclusions the walk
// kept to (0 for none), since folders it left out are no measure of space:
//   Quarro disk totals 1,00000000000000183114,4c1d0f3e9a2b7c55,0000000000000000
// then one line for each folder that holds files, in the walk's order (the
// snapshot's order of folders): its files, their sizes as the records give
// them, the bytes they take on the disk (a file with more than one name at
// the first name the walk meets), and its folder text:
//   57,3276800,1052672,"c:\usr\lib\"
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/drive_names.h"
#include "engine/fingerprint.h"
#include "engine/text_file.h"
#include "engine/walk.h"
#include "platform/api/file_system.h"

namespace quarro {

// The drive's totals file, and the new one while a run writes and commits it.
std::string DiskTotalsPath(const DriveNames& names);
std::string DiskTotalsPartPath(const DriveNames& names);

// One folder that holds files, as the totals file gives it.
struct FolderDiskTotal {
  std::string folder;          // "c:\usr\lib\"
  std::int64_t files = 0;      // every name, as the snapshot counts them
  std::int64_t bytes = 0;      // the files' sizes, as the snapshot gives them
  std::int64_t diskBytes = 0;  // the space they take on the disk

  friend bool operator==(const FolderDiskTotal&, const FolderDiskTotal&) = default;
};

// Writes the totals as the walk sums them, to a new private file (the
// part); Finish names the snapshot in its first line once the snapshot is
// whole. The commit forces it to the disk and renames it into place.
class DiskTotalsWriter final : public FolderSpaceSink {
 public:
  // Creates the part, for a walk that kept to the exclusions `exclusions`
  // fingerprints; throws SystemError.
  DiskTotalsWriter(FileSystem& fs, std::string partPath, std::uint64_t exclusions);

  void FolderWalked(const FolderSpace& space) override;
  // Throws SystemError.
  void Finish(const FileFingerprint& snapshot);
  const std::string& Path() const { return path_; }

 private:
  FileSystem& fs_;
  std::string path_;
  TextWriter out_;
  std::string line_;
  std::uint64_t exclusions_;
};

// Reads a totals file line by line, checking each as it goes: a line not of
// the format, or a folder out of the walk's order, ends it as damaged.
class DiskTotalsReader {
 public:
  // Opens the file and reads its first line; throws SystemError when it
  // cannot be opened. Without `checkOrder`, the folders' order is taken on
  // trust (a file the run wrote itself, or one already read through).
  DiskTotalsReader(FileSystem& fs, const std::string& path, bool checkOrder = true);

  // The snapshot the file names; nullopt when its first line is not one of
  // a totals file.
  const std::optional<FileFingerprint>& Snapshot() const { return snapshot_; }
  // The fingerprint of the exclusions its walk kept to; 0 for none.
  std::uint64_t Exclusions() const { return exclusions_; }

  enum class Read : std::uint8_t { Folder, End, Damaged };
  // The next folder. A file that cannot be read counts as damaged.
  Read Next(FolderDiskTotal& folder);

 private:
  TextReader in_;
  std::optional<FileFingerprint> snapshot_;
  std::uint64_t exclusions_ = 0;
  std::string item_;
  std::string previous_;
  bool checkOrder_;
  bool first_ = true;
};

// The drive's totals file, all of it, when it belongs to the drive's
// snapshot as it is now and reads whole; nullopt when it is missing, names
// another snapshot, or is damaged. Reads the snapshot through to take its
// fingerprint. Throws SystemError only when the snapshot cannot be read.
std::optional<std::vector<FolderDiskTotal>> ReadDiskTotals(FileSystem& fs, const DriveNames& names);
// The same for a reader that took the snapshot's fingerprint as it read it.
std::optional<std::vector<FolderDiskTotal>> ReadDiskTotals(FileSystem& fs, const DriveNames& names,
                                                           const FileFingerprint& snapshot);
// The same for the totals file at `path`.
std::optional<std::vector<FolderDiskTotal>> ReadDiskTotalsAt(FileSystem& fs, const std::string& path,
                                                             const FileFingerprint& snapshot);

// A folder whose space on the disk differs between two totals files; a
// folder that one of them lacks has 0 bytes there.
using DiskChangeVisit = std::function<void(std::string_view folder, std::int64_t oldBytes, std::int64_t newBytes)>;

// Compares the old totals file, when it names `oldSnapshot`, was walked under
// the exclusions the new one was (`exclusions`, their fingerprint) and reads
// whole, with the new one, both in the walk's order and in step: `changed`
// gets each folder whose bytes on the disk differ, in that order. False, and
// no call, when the old file is missing, names another snapshot, was walked
// under other exclusions (a folder newly left out would seem emptied) or is
// damaged; false too when a file fails to read part way, and then the calls
// made are no whole comparison.
bool CompareDiskTotals(FileSystem& fs, const std::string& oldTotals, const FileFingerprint& oldSnapshot,
                       std::uint64_t exclusions, const std::string& newTotals, const DiskChangeVisit& changed);

}  // namespace quarro
