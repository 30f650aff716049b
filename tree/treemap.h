// A drive's files as the map draws them: the folder hierarchy made from the
// records' folder texts, each file a leaf weighted by its size, each folder
// weighted by everything below it. Nodes are small fixed records and every
// name is kept once in one store of names (as a listing keeps them), so a
// snapshot of a million files costs some 20 bytes a file besides its name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text_file.h"
#include "platform/api/file_system.h"
#include "tree/folder_entries.h"

namespace quarro {

// Per-folder totals that stand in for the sums of the files' sizes (the
// bytes the folders take on the disk, say). The figure of a folder is of
// its own files, or of everything below it, as Cover() says.
class FolderTotals {
 public:
  enum class Covers : std::uint8_t { OwnFiles, WithSubfolders };
  virtual ~FolderTotals() = default;
  virtual Covers Cover() const { return Covers::OwnFiles; }
  // The figure of a folder as the records write it ("c:\a\x\"); nullopt
  // where the table has none, and the sizes are taken.
  virtual std::optional<std::int64_t> Bytes(std::string_view folder) const = 0;
};

class TreeMap {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  struct Folder {
    std::uint32_t parent = kNone;  // kNone for the root
    ListedName name;               // in the store of names
    std::uint32_t firstFile = 0;   // its own files, the largest first
    std::uint32_t fileCount = 0;
    std::uint32_t firstSub = 0;  // its subfolders, the heaviest first
    std::uint32_t subCount = 0;
    std::int64_t ownBytes = 0;   // its own files' sizes
    std::int64_t ownWeight = 0;  // the area its own files share
    std::int64_t weight = 0;     // the area it takes: its own files' and its subfolders'
  };
  struct File {
    std::int64_t size = 0;
    ListedName name;
  };

  TreeMap();

  // Building: room for as many records (more costs no memory until used),
  // every record once, then Finish.
  void Reserve(std::size_t records);
  void Add(std::string_view folder, std::string_view name, std::int64_t size);
  // Groups each folder's files, orders them and weighs the folders by the
  // sizes, or by `totals` where it has a figure.
  void Finish(const FolderTotals* totals = nullptr);
  // Weighs the folders anew (Finish does it once): each folder's own files
  // share its part in proportion to their sizes.
  void Weigh(const FolderTotals* totals);

  std::uint32_t Root() const { return 0; }
  std::size_t FolderCount() const { return folders_.size(); }
  std::size_t FileCount() const { return files_.size(); }
  const Folder& FolderAt(std::uint32_t folder) const { return folders_[folder]; }
  const File& FileAt(std::uint32_t file) const { return files_[file]; }
  std::string_view Name(const Folder& folder) const { return names_.Text(folder.name); }
  std::string_view Name(const File& file) const { return names_.Text(file.name); }
  std::span<const File> Files(const Folder& folder) const {
    return {files_.data() + folder.firstFile, folder.fileCount};
  }
  std::span<const std::uint32_t> Subfolders(const Folder& folder) const {
    return {subfolders_.data() + folder.firstSub, folder.subCount};
  }
  // The area a file of `folder` takes, in the folders' weights.
  double FileWeight(const Folder& folder, const File& file) const;

  // The folder text as the records write it: "c:\", "c:\a\x\".
  std::string FolderText(std::uint32_t folder) const;
  // The folder of a folder text (letter case matters); kNone when the map
  // has none.
  std::uint32_t FindFolder(std::string_view text) const;
  // The deepest folder of the map on the way to `text`: the folder itself,
  // or the nearest of its parents that the map holds.
  std::uint32_t NearestFolder(std::string_view text) const;
  // The folder just below the root that holds `folder`; kNone for the root.
  std::uint32_t TopFolderOf(std::uint32_t folder) const;
  // The folders from the root down to `folder`, both included.
  std::vector<std::uint32_t> PathTo(std::uint32_t folder) const;
  // Bytes the map's arrays hold (room made for records never read takes no
  // memory of the system's until it is used).
  std::size_t MemoryBytes() const;

 private:
  std::uint32_t FolderOf(std::string_view text);
  ListedName Keep(std::string_view name);
  // A folder's subfolder by its name, through the index of subfolders.
  std::uint32_t ChildNamed(std::uint32_t parent, std::string_view name) const;
  void IndexChild(std::uint32_t folder);
  void GroupFiles();
  // Each folder's figure in the table.
  std::vector<std::optional<std::int64_t>> Figures(const FolderTotals& totals) const;

  std::vector<Folder> folders_;
  std::vector<File> files_;
  std::vector<std::uint32_t> subfolders_;
  NameStore names_;
  std::size_t nameBytes_ = 0;
  // The folders by their parent and name: open addressing, each slot a
  // folder's number plus 1, 0 for none; at most half of them taken.
  std::vector<std::uint32_t> childIndex_;
  // While building: each file's folder, and the folder text met last with
  // the folder at the end of each of its parts ("c:\", "c:\a\", ...).
  std::vector<std::uint32_t> fileFolder_;
  std::string lastText_;
  std::vector<std::pair<std::size_t, std::uint32_t>> lastPath_;
  std::uint32_t lastFolder_ = kNone;
  bool regroup_ = false;  // a folder's records came in more than one run
};

// "Building Map: 1500 Files So Far"
std::string MapProgressText(std::int64_t figure);

// Reads an open snapshot from its first record to its last into `map`,
// letting events run and testing for a cancel every 500 records, as the
// tree's totals read does. The map is finished unless the read was
// cancelled; after damage it holds the records before it.
TreeRead LoadMap(TextReader& snapshot, TreeReadHost& host, TreeMap& map, const FolderTotals* totals = nullptr);

}  // namespace quarro
