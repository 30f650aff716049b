#include "tree/map_disk.h"

#include "engine/drive_names.h"

namespace quarro {

DiskFolderTotals::DiskFolderTotals(const std::vector<FolderDiskTotal>& folders) {
  bytes_.reserve(folders.size());
  // Folders whose names differ only where a record cannot tell them apart
  // share one text, and their space.
  for (const FolderDiskTotal& folder : folders) bytes_[folder.folder] += folder.diskBytes;
}

std::optional<std::int64_t> DiskFolderTotals::Bytes(std::string_view folder) const {
  const auto it = bytes_.find(folder);
  // A folder without a line holds no file: its own files take nothing.
  return it == bytes_.end() ? 0 : it->second;
}

std::unique_ptr<FolderTotals> ReadMapDiskTotals(FileSystem& fs, const std::string& snapshotPath,
                                                const FileFingerprint& snapshot) {
  const std::optional<std::vector<FolderDiskTotal>> folders = ReadDiskTotalsAt(fs, snapshotPath + kDiskTotalsSuffix,
                                                                               snapshot);
  if (!folders) return nullptr;
  return std::make_unique<DiskFolderTotals>(*folders);
}

std::string NoDiskFiguresText(char letter) {
  const std::string drive{letter, ':'};
  return "The snapshot of " + std::string(drive) +
         " has no on-disk figures yet; the next Find Changes keeps them (quarro-cli update " + drive + ")";
}

}  // namespace quarro
