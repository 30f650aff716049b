#include "tree/map_layout.h"

#include <algorithm>
#include <limits>

#include "engine/k_figures.h"

namespace quarro {
namespace {

// What a folder's rectangle is cut into.
struct Piece {
  double area = 0;
  std::uint32_t ref = TreeMap::kNone;  // a file or a subfolder
  TileKind kind = TileKind::File;      // File, Folder (a subfolder) or Rest
};

// The worst aspect ratio of a row of areas from `lo` to `hi` that add up to
// `sum`, laid along a side of length `side`.
double Worst(double hi, double lo, double sum, double side) {
  if (lo <= 0 || sum <= 0) return std::numeric_limits<double>::infinity();
  const double s2 = side * side;
  return std::max(s2 * hi / (sum * sum), (sum * sum) / (s2 * lo));
}

// Cuts `r` into rows of the pieces, in their order: a row takes pieces as
// long as its worst aspect ratio does not get worse, and stands along the
// shorter side of what is left.
void Squarify(MapRect r, const std::vector<Piece>& pieces, std::vector<MapRect>& out) {
  const std::size_t n = pieces.size();
  out.assign(n, MapRect{r.x, r.y, 0, 0});
  std::size_t i = 0;
  while (i < n) {
    const bool column = r.w >= r.h;  // the row stands along the left side, else along the top
    const double side = column ? r.h : r.w;
    if (side <= 0) break;
    double sum = pieces[i].area;
    double hi = sum;
    double lo = sum;
    double worst = Worst(hi, lo, sum, side);
    std::size_t j = i + 1;
    for (; j < n; ++j) {
      const double a = pieces[j].area;
      const double w = Worst(std::max(hi, a), std::min(lo, a), sum + a, side);
      if (w > worst) break;
      sum += a;
      hi = std::max(hi, a);
      lo = std::min(lo, a);
      worst = w;
    }
    const double room = column ? r.w : r.h;
    // The last row takes what is left, so rounding leaves no gap.
    const double thickness = j == n ? room : std::min(sum / side, room);
    double along = column ? r.y : r.x;
    const double stop = column ? r.y + r.h : r.x + r.w;
    for (std::size_t k = i; k < j; ++k) {
      const double length = k + 1 == j ? stop - along : (thickness > 0 ? pieces[k].area / thickness : 0);
      out[k] = column ? MapRect{r.x, along, thickness, length} : MapRect{along, r.y, length, thickness};
      along += length;
    }
    if (column) {
      r.x += thickness;
      r.w -= thickness;
    } else {
      r.y += thickness;
      r.h -= thickness;
    }
    i = j;
  }
}

// A folder's files and subfolders, the largest first (ties by name), as
// far as each is large enough to see; the rest as one piece.
void Pieces(const TreeMap& map, const TreeMap::Folder& folder, double scale, double minArea, std::vector<Piece>& out) {
  out.clear();
  const std::span<const TreeMap::File> files = map.Files(folder);
  const std::span<const std::uint32_t> subs = map.Subfolders(folder);
  std::size_t f = 0;
  std::size_t s = 0;
  double taken = 0;
  for (;;) {
    const double fileWeight = f < files.size() ? map.FileWeight(folder, files[f]) : 0;
    const double subWeight = s < subs.size() ? static_cast<double>(map.FolderAt(subs[s]).weight) : 0;
    if (fileWeight <= 0 && subWeight <= 0) break;
    bool file = fileWeight > subWeight;
    if (fileWeight == subWeight) file = map.Name(files[f]) <= map.Name(map.FolderAt(subs[s]));
    const double weight = file ? fileWeight : subWeight;
    if (weight * scale < minArea) break;
    out.push_back(Piece{weight * scale, file ? static_cast<std::uint32_t>(folder.firstFile + f) : subs[s],
                        file ? TileKind::File : TileKind::Folder});
    taken += weight;
    if (file) {
      ++f;
    } else {
      ++s;
    }
  }
  const double rest = static_cast<double>(folder.weight) - taken;
  if (rest * scale > 1e-9) out.push_back(Piece{rest * scale, TreeMap::kNone, TileKind::Rest});
}

MapTile TileOf(const MapRect& r, TileKind kind, std::uint32_t folder, int depth) {
  MapTile t;
  t.x = static_cast<float>(r.x);
  t.y = static_cast<float>(r.y);
  t.w = static_cast<float>(r.w);
  t.h = static_cast<float>(r.h);
  t.kind = kind;
  t.folder = folder;
  t.depth = static_cast<std::uint8_t>(std::min(depth, 255));
  return t;
}

}  // namespace

double AspectRatio(const MapRect& r) {
  const double lo = std::min(r.w, r.h);
  const double hi = std::max(r.w, r.h);
  return lo <= 0 ? std::numeric_limits<double>::infinity() : hi / lo;
}

std::string TileText(const TreeMap& map, const MapTile& tile, const NumberSigns& signs) {
  auto sizeText = [&signs](std::int64_t bytes) {
    return FormatK(bytes, kPatternWholeK, signs) + "K (" + FormatUnits(bytes, DigitPattern{0, 1, true}, signs) +
           (bytes == 1 ? " byte)" : " bytes)");
  };
  std::string folder = map.FolderText(tile.folder);
  switch (tile.kind) {
    case TileKind::File: {
      const TreeMap::File& file = map.FileAt(tile.file);
      return folder + std::string(map.Name(file)) + "\n" + sizeText(file.size);
    }
    case TileKind::Rest: return folder + "\nsmaller files and folders";
    case TileKind::Folder:
    case TileKind::Block: return folder + "\n" + sizeText(map.FolderAt(tile.folder).weight) + " in all";
  }
  return folder;
}

MapRect MapLayout::Inside(const MapTile& tile) const {
  const double frame = style_.frame;
  const double header = tile.header ? style_.header : 0;
  return {tile.x + frame, tile.y + frame + header, std::max(0.0, tile.w - 2 * frame),
          std::max(0.0, tile.h - 2 * frame - header)};
}

MapLayout::MapLayout(const TreeMap& map, std::uint32_t top, MapRect bounds, const MapStyle& style)
    : top_(top), bounds_(bounds), style_(style) {
  if (top >= map.FolderCount() || bounds.w <= 0 || bounds.h <= 0) return;
  // Without recursion, so that a deep tree takes no deep stack: a folder's
  // tile, its files at once, then each subfolder's tiles, then its end.
  struct Step {
    MapRect rect;
    std::uint32_t folder;  // kNone: the end of the folder whose tile is `tile`
    std::uint32_t tile;
    int depth;
  };
  std::vector<Step> steps{{bounds, top, 0, 0}};
  std::vector<Piece> pieces;
  std::vector<MapRect> rects;
  while (!steps.empty()) {
    const Step step = steps.back();
    steps.pop_back();
    if (step.folder == TreeMap::kNone) {
      tiles_[step.tile].end = static_cast<std::uint32_t>(tiles_.size());
      continue;
    }
    const TreeMap::Folder& folder = map.FolderAt(step.folder);
    const auto index = static_cast<std::uint32_t>(tiles_.size());
    MapTile tile = TileOf(step.rect, TileKind::Folder, step.folder, step.depth);
    tile.header = style_.header > 0 && step.rect.w >= style_.headerMinWidth &&
                  step.rect.h >= style_.header + 2 * style_.frame + style_.minSide;
    tiles_.push_back(tile);
    const MapRect inside = Inside(tile);
    const bool tooSmall = inside.w < style_.minSide || inside.h < style_.minSide;
    if (tooSmall || folder.weight <= 0) {
      if (tooSmall && folder.weight > 0) tiles_[index].kind = TileKind::Block;
      tiles_[index].end = index + 1;
      continue;
    }
    Pieces(map, folder, inside.Area() / static_cast<double>(folder.weight), style_.minArea, pieces);
    Squarify(inside, pieces, rects);
    steps.push_back(Step{{}, TreeMap::kNone, index, step.depth});
    for (std::size_t k = pieces.size(); k-- > 0;) {
      if (pieces[k].kind == TileKind::Folder) steps.push_back(Step{rects[k], pieces[k].ref, 0, step.depth + 1});
    }
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (pieces[k].kind == TileKind::Folder) continue;
      MapTile piece = TileOf(rects[k], pieces[k].kind, step.folder, step.depth + 1);
      piece.file = pieces[k].ref;
      piece.end = static_cast<std::uint32_t>(tiles_.size()) + 1;
      tiles_.push_back(piece);
    }
  }
}

int MapLayout::Hit(double x, double y) const {
  if (tiles_.empty() || !tiles_[0].Rect().Contains(x, y)) return -1;
  std::uint32_t at = 0;
  for (;;) {
    const MapTile& tile = tiles_[at];
    if (tile.kind != TileKind::Folder) return static_cast<int>(at);
    std::uint32_t j = at + 1;
    while (j < tile.end && !tiles_[j].Rect().Contains(x, y)) j = tiles_[j].end;
    if (j >= tile.end) return static_cast<int>(at);  // its frame or name bar
    at = j;
  }
}

int MapLayout::FolderTile(const TreeMap& map, std::uint32_t folder) const {
  if (tiles_.empty() || folder >= map.FolderCount()) return -1;
  const std::vector<std::uint32_t> path = map.PathTo(folder);
  const auto from = std::find(path.begin(), path.end(), top_);
  if (from == path.end()) return -1;
  std::uint32_t at = 0;
  for (auto next = from + 1; next != path.end(); ++next) {
    const MapTile& tile = tiles_[at];
    if (tile.kind != TileKind::Folder) break;
    std::uint32_t j = at + 1;
    while (j < tile.end && !(tiles_[j].IsFolder() && tiles_[j].folder == *next)) j = tiles_[j].end;
    if (j >= tile.end) break;
    at = j;
  }
  return static_cast<int>(at);
}

}  // namespace quarro
