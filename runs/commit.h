// The commit of a run: the temporary snapshot becomes the drive's snapshot as
// a whole. The run wrote it once, as a new file; the commit forces it to the
// disk, gives it a second name beside the snapshot and renames that over the
// snapshot, so that whenever the system stops, the drive has its old snapshot
// or its new one, never a part of one. The temporary name stays on the file:
// the next run takes it away before it writes (never emptying the file).
#pragma once

#include <string>

#include "platform/api/file_system.h"

namespace quarro {

// Called under the run's lock. Throws SystemError; the snapshot is then the
// old one, or the new one when only the last step, making the rename lasting,
// failed.
void CommitSnapshot(FileSystem& fs, const std::string& tempSnapshot, const std::string& snapshot);

}  // namespace quarro
