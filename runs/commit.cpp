#include "runs/commit.h"

namespace quarro {

void CommitSnapshot(FileSystem& fs, const std::string& tempSnapshot, const std::string& snapshot) {
  const std::string part = snapshot + ".new";
  try {
    fs.CopyFile(tempSnapshot, part);
    fs.FlushToDisk(part);
    fs.Rename(part, snapshot);
  } catch (...) {
    fs.Remove(part);
    throw;
  }
}

}  // namespace quarro
