// The commit of a run: the temporary snapshot becomes the drive's snapshot as
// a whole. The run wrote it once, as a new file; the commit forces it to the
// disk, gives it a second name beside the snapshot and renames that over the
// snapshot, so that whenever the system stops, the drive has its old snapshot
// or its new one, never a part of one. The temporary name stays on the file:
// the next run takes it away before it writes (never emptying the file).
// On a file system that gives no file a second name (FAT, exFAT) the
// temporary snapshot itself is renamed over the snapshot, as safely.
#pragma once

#include <string>

#include "platform/api/error.h"
#include "platform/api/file_system.h"

namespace quarro {

// A failure once the new snapshot was renamed into place: the drive has its
// new snapshot, but a step after it (making the rename lasting, keeping the
// run's history) did not finish.
class CommitIncomplete : public SystemError {
 public:
  explicit CommitIncomplete(const SystemError& cause) : SystemError(cause.Code(), cause.Description()) {}
};

// A file that belongs to the new snapshot (its folders' space on the disk),
// written whole as `part`: the commit forces it to the disk before the
// snapshot's rename and renames it to `path` right after. The file names
// the snapshot it belongs to, so one that a failure between the two renames
// leaves beside another snapshot is known as not its own.
struct SnapshotCompanion {
  std::string part;
  std::string path;
};

// Called under the run's lock. Throws SystemError when it fails before the
// rename (the drive keeps its old snapshot), CommitIncomplete after it.
void CommitSnapshot(FileSystem& fs, const std::string& tempSnapshot, const std::string& snapshot,
                    const SnapshotCompanion* companion = nullptr);

// Keeps a private copy of one of the program's files as `to`, replacing one
// there, on the disk when this returns. Throws SystemError.
void KeepCopyOf(FileSystem& fs, const std::string& from, const std::string& to);

}  // namespace quarro
