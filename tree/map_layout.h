// The map's squarified layout: a folder's rectangle is cut into rows of its
// files and subfolders, the largest first, each row as near to squares as
// it can be, and each subfolder is cut the same way inside its frame. What
// is too small to see is not cut further: a folder too small for its
// contents is one block, and the smallest files of a folder share one
// block, so a map never holds many more pieces than its area has pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/regional_settings.h"
#include "tree/treemap.h"

namespace quarro {

struct MapRect {
  double x = 0, y = 0, w = 0, h = 0;
  bool Contains(double px, double py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  double Area() const { return w * h; }
};

struct MapStyle {
  double frame = 1;            // a folder's border on each side
  double header = 0;           // the height of a folder's name bar; 0: none
  double headerMinWidth = 40;  // a folder narrower than this gets no name bar
  double minSide = 3;          // a folder whose inside is narrower or lower is drawn as one block
  double minArea = 8;          // files and folders smaller than this are drawn together as one block
};

enum class TileKind : std::uint8_t {
  Folder,  // a folder with its frame, its contents inside it
  Block,   // a folder too small to show its contents: one block
  File,
  Rest,  // the files and folders of a folder too small to show one by one
};

struct MapTile {
  float x = 0, y = 0, w = 0, h = 0;
  std::uint32_t folder = TreeMap::kNone;  // the folder (for a file or the rest: the one holding it)
  std::uint32_t file = TreeMap::kNone;    // the file, for a file's tile
  std::uint32_t end = 0;                  // a folder's tiles are those before this one, from its own on
  TileKind kind = TileKind::File;
  std::uint8_t depth = 0;  // below the folder laid out; at most 255
  bool header = false;     // a folder's tile with a name bar
  MapRect Rect() const { return {x, y, w, h}; }
  bool IsFolder() const { return kind == TileKind::Folder || kind == TileKind::Block; }
};

class MapLayout {
 public:
  MapLayout() = default;
  // Lays out `top` and everything below it in `bounds`.
  MapLayout(const TreeMap& map, std::uint32_t top, MapRect bounds, const MapStyle& style);

  const std::vector<MapTile>& Tiles() const { return tiles_; }
  std::uint32_t Top() const { return top_; }
  const MapRect& Bounds() const { return bounds_; }
  // The deepest tile at a point; -1 outside the map.
  int Hit(double x, double y) const;
  // The tile that shows `folder`: its own, or where it is too small to have
  // one, the nearest of its parents'. -1 when it lies outside this layout.
  int FolderTile(const TreeMap& map, std::uint32_t folder) const;
  // The inside of a folder's tile, where its contents lie.
  MapRect Inside(const MapTile& tile) const;

 private:
  std::vector<MapTile> tiles_;
  std::uint32_t top_ = TreeMap::kNone;
  MapRect bounds_;
  MapStyle style_;
};

// The longer side of a rectangle over its shorter one; 1 for a square.
double AspectRatio(const MapRect& r);

// What a tile is, for its tooltip: "c:\a\f.txt" and its size on a second
// line, "2K (2,048 bytes)"; a folder's path and what lies in it.
std::string TileText(const TreeMap& map, const MapTile& tile, const NumberSigns& signs);

}  // namespace quarro
