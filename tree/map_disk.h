// The map by the space the folders take on the disk: each folder's own
// files share the bytes the drive's totals file gives it, in proportion to
// their sizes (the file keeps folders' figures, not files'), so a folder of
// sparse images shrinks to what it holds and a file with more names counts
// in the folder the walk met it first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "changes/disk_totals.h"
#include "engine/fingerprint.h"
#include "platform/api/file_system.h"
#include "tree/treemap.h"

namespace quarro {

class DiskFolderTotals final : public FolderTotals {
 public:
  explicit DiskFolderTotals(const std::vector<FolderDiskTotal>& folders);
  std::optional<std::int64_t> Bytes(std::string_view folder) const override;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::int64_t, Hash, std::equal_to<>> bytes_;
};

// The totals kept beside the snapshot `snapshotPath`, when they belong to
// the snapshot whose fingerprint is `snapshot` and read whole; none else.
std::unique_ptr<FolderTotals> ReadMapDiskTotals(FileSystem& fs, const std::string& snapshotPath,
                                                const FileFingerprint& snapshot);

// "The snapshot of c: has no on-disk figures yet; ...", for the drive of a letter.
std::string NoDiskFiguresText(char letter);

}  // namespace quarro
