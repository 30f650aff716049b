// The map's colours, the same in the window, the PNG and the SVG: by
// top-level folder (each of the heaviest a hue of its own, so that the
// large parts of a drive stand apart, files a little lighter or darker by
// their kind), or by growth in a period (files added or grown in the growth
// colour, shrunk files in the shrinking colour, the others grey, tinted by
// their folder's net change).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "changes/changes_file.h"
#include "changes/growth.h"
#include "engine/engine_host.h"
#include "tree/map_layout.h"
#include "tree/treemap.h"

namespace quarro {

// Growth red and shrinking green, as the Space window's bars show them.
inline constexpr Rgb kMapGrowthColour{192, 0, 0};
inline constexpr Rgb kMapShrinkColour{0, 128, 0};

// What changed in a period, file by file and folder by folder: the net
// change of every file and folder that a run of the period changed.
class MapChanges {
 public:
  struct Folder {
    std::int64_t net = 0;  // of its own files, deleted ones too
    // Each changed file's net change, by name.
    struct Hash {
      using is_transparent = void;
      std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::int64_t, Hash, std::equal_to<>> files;
  };

  void Add(const ChangeRecord& change);
  // Adds every change of `other`.
  void AddAll(const MapChanges& other);
  // The net change of a file in the period; nullopt when no run changed it.
  std::optional<std::int64_t> FileNet(std::string_view folder, std::string_view name) const;
  const std::unordered_map<std::string, Folder>& Folders() const { return folders_; }
  bool Empty() const { return folders_.empty(); }

 private:
  static void AddTo(Folder& folder, std::string_view name, std::int64_t net);

  std::unordered_map<std::string, Folder> folders_;
};

// Adds a run's changes, unless they cannot be trusted: as AddRun leaves a
// run out of the folders' sums, with the same reasons in `leftOut`.
std::optional<RunSummary> AddMapRun(MapChanges& changes, const ChangesSource& file, LeftOutRuns& leftOut);

enum class MapColouring : std::uint8_t {
  ByFolder,
  Growth,
  Distinct,  // every file a colour of its own (for tests of what is drawn)
};

class MapColours {
 public:
  // `changes` (Growth only) must outlive the colours; none: nothing changed.
  MapColours(const TreeMap& map, MapColouring how, const MapChanges* changes = nullptr);

  MapColouring How() const { return how_; }
  // A tile's inside: a file, a block, the rest of a folder, a folder's frame.
  Rgb Fill(const MapTile& tile) const;
  // The line around a file, a folder's frame and name bar.
  Rgb Frame(const MapTile& tile) const;
  // A folder's name on its bar.
  Rgb Label(const MapTile& tile) const;
  // Distinct: the colour of a file.
  static Rgb DistinctColour(std::uint32_t file);

 private:
  Rgb Hue(std::uint32_t folder) const;
  Rgb Tint(std::int64_t net) const;

  const TreeMap& map_;
  MapColouring how_;
  std::vector<std::uint8_t> hue_;  // ByFolder: each folder's hue, by its top-level folder; 255: none
  // Growth: each folder's net change (its own files'), the net change below
  // it, and its files' changes.
  std::vector<std::int64_t> ownNet_;
  std::vector<std::int64_t> belowNet_;
  std::vector<const MapChanges::Folder*> changed_;
};

}  // namespace quarro
