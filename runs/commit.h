// The commit of a run: the temporary snapshot becomes the drive's snapshot as
// a whole. The copy is written beside the snapshot, forced to the disk and
// then renamed over it, so that whenever the system stops, the drive has its
// old snapshot or its new one, never a part of one.
#pragma once

#include <string>

#include "platform/api/file_system.h"

namespace quarro {

// Called under the run's lock. Throws SystemError; the snapshot is then as
// it was.
void CommitSnapshot(FileSystem& fs, const std::string& tempSnapshot, const std::string& snapshot);

}  // namespace quarro
