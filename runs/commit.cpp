#include "runs/commit.h"

#include "engine/drive_names.h"

namespace quarro {

void CommitSnapshot(FileSystem& fs, const std::string& tempSnapshot, const std::string& snapshot) {
  const std::string part = snapshot + kSnapshotPartSuffix;
  // A part left by a run that was killed: the run's lock is held, so no
  // other run is making it. The link then gives the name afresh.
  fs.Remove(part);
  try {
    fs.FlushToDisk(tempSnapshot);
    fs.Link(tempSnapshot, part);
    fs.Rename(part, snapshot);
  } catch (...) {
    fs.Remove(part);
    throw;
  }
  fs.FlushFolder(snapshot);
}

}  // namespace quarro
