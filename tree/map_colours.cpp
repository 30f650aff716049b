/*
 * Gathers what changed in a period and turns it, or the folder structure, into colours for the
 * map's tiles. MapChanges sums change records by folder and by file, and AddMapRun merges a run
 * into it in one step. The MapColours constructor then works out arrays indexed by folder number,
 * so that Fill needs only lookups for each tile. Frame builds on Fill, and Label on Frame. Finish
 * adding changes before making the colours: the sums are taken once, and pointers into the changes
 * are kept.
 */
#include "tree/map_colours.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/snapshot_record.h"

namespace quarro {
namespace {

// Hues that stand apart from each other, the heaviest top-level folder first.
constexpr std::array<Rgb, 10> kHues = {{
    {78, 121, 167},
    {242, 142, 43},
    {89, 161, 79},
    {176, 122, 161},
    {237, 201, 72},
    {118, 183, 178},
    {225, 87, 89},
    {156, 117, 95},
    {255, 157, 167},
    {186, 176, 172},
}};
// Cannot clash with a hue's index, which stays below 10.
constexpr std::uint8_t kNoHue = 255;
constexpr Rgb kRootGrey{150, 150, 150};
constexpr Rgb kNeutral{212, 212, 212};
constexpr Rgb kGrowthFrame{96, 96, 96};

// Clamps before the cast, since a value outside 0 to 255 would not fit the byte.
std::uint8_t Channel(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// `a` moved towards `b` by `t` (0: a, 1: b).
Rgb Mix(Rgb a, Rgb b, double t) {
  return {Channel(a.r + (b.r - a.r) * t), Channel(a.g + (b.g - a.g) * t), Channel(a.b + (b.b - a.b) * t)};
}

Rgb Lighter(Rgb c, double t) { return Mix(c, Rgb{255, 255, 255}, t); }
Rgb Darker(Rgb c, double t) { return Mix(c, Rgb{0, 0, 0}, t); }

// Weighs the channels by how bright they look: the growth frame (96, 96, 96) gives 96, below 140,
// so its label is white.
bool IsDark(Rgb c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b < 140; }

// A small shift of lightness by a file's kind (its extension), so that
// neighbouring files of one folder stand apart a little.
double KindShift(std::string_view name) {
  // Only the text after the last dot counts; names without a dot hash the empty text and so share
  // one shift.
  const std::size_t dot = name.rfind('.');
  const std::string_view kind = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  std::uint32_t h = 2166136261u;
  // The cast keeps bytes above 127 from being sign-extended, which would make the hash depend on
  // the platform's char. The product wraps by design.
  for (const char c : kind) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return static_cast<double>(h % 7) / 6.0;  // 0 to 1
}

}  // namespace

void MapChanges::AddTo(Folder& folder, std::string_view name, std::int64_t net) {
  // A first change is stored by try_emplace itself; adding it again below would count it twice.
  const auto [it, fresh] = folder.files.try_emplace(std::string(name), net);
  if (!fresh) it->second = AddBytes(it->second, net);
}

void MapChanges::Add(const ChangeRecord& change) {
  // A file of 100 bytes that arrives with 120 takes 100 from the old folder and gives 120 to the
  // new one.
  if (change.kind == ChangeKind::Moved) {
    // Gone from the old folder, arrived in the new one.
    Folder& from = folders_[change.oldFolder];
    from.net = AddBytes(from.net, -change.oldSize);
    AddTo(from, change.name, -change.oldSize);
    Folder& to = folders_[change.folder];
    to.net = AddBytes(to.net, change.newSize);
    AddTo(to, change.name, change.newSize);
    return;
  }
  Folder& folder = folders_[change.folder];
  folder.net = AddBytes(folder.net, change.NetBytes());
  AddTo(folder, change.name, change.NetBytes());
}

void MapChanges::AddAll(const MapChanges& other) {
  for (const auto& [text, folder] : other.folders_) {
    Folder& into = folders_[text];
    into.net = AddBytes(into.net, folder.net);
    for (const auto& [name, net] : folder.files) AddTo(into, name, net);
  }
}

// A file whose changes cancel out gives 0, not nullopt.
std::optional<std::int64_t> MapChanges::FileNet(std::string_view folder, std::string_view name) const {
  const auto f = folders_.find(std::string(folder));
  if (f == folders_.end()) return std::nullopt;
  const auto file = f->second.files.find(name);
  if (file == f->second.files.end()) return std::nullopt;
  return file->second;
}

std::optional<RunSummary> AddMapRun(MapChanges& changes, const ChangesSource& file, LeftOutRuns& leftOut) {
  // Read apart first: a run that cannot be read to its end adds nothing.
  MapChanges run;
  std::optional<RunSummary> summary = ReadTrustedRun(
      file, leftOut, [&run, &file] { ReadChangesFile(file, [&run](const ChangeRecord& change) { run.Add(change); }); });
  // Without a summary, `changes` stays as it was.
  if (summary) changes.AddAll(run);
  return summary;
}

// Fills only the arrays its colouring needs; the others stay empty and must not be indexed. The
// map is held by reference and must outlive the colours.
MapColours::MapColours(const TreeMap& map, MapColouring how, const MapChanges* changes) : map_(map), how_(how) {
  if (how == MapColouring::ByFolder) {
    hue_.assign(map.FolderCount(), kNoHue);
    const std::span<const std::uint32_t> tops = map.Subfolders(map.FolderAt(map.Root()));
    // Hues repeat after ten: the eleventh folder gets the first one again.
    for (std::size_t i = 0; i < tops.size(); ++i) hue_[tops[i]] = static_cast<std::uint8_t>(i % kHues.size());
    // A folder is made after its parent: each takes its parent's hue.
    for (std::uint32_t f = 1; f < map.FolderCount(); ++f) {
      const std::uint32_t parent = map.FolderAt(f).parent;
      // Top-level folders keep the hue set above; copying the root's would wipe it out.
      if (parent != map.Root()) hue_[f] = hue_[parent];
    }
  }
  if (how == MapColouring::Growth) {
    ownNet_.assign(map.FolderCount(), 0);
    changed_.assign(map.FolderCount(), nullptr);
    if (changes != nullptr) {
      for (const auto& [text, folder] : changes->Folders()) {
        // A folder that is gone counts for the nearest one left above it.
        const std::uint32_t at = map.NearestFolder(text);
        ownNet_[at] = AddBytes(ownNet_[at], folder.net);
        // A vanished folder's files are not matched by name against those of the folder above,
        // which may hold a namesake.
        if (map.FolderText(at) == text) changed_[at] = &folder;
      }
    }
    belowNet_ = ownNet_;
    // Runs backwards so that a folder's sum is complete before its parent takes it: with nets of 5
    // in a folder and 10 in its parent, the parent passes 15 on.
    for (std::uint32_t f = static_cast<std::uint32_t>(map.FolderCount()); f-- > 1;) {
      const std::uint32_t parent = map.FolderAt(f).parent;
      belowNet_[parent] = AddBytes(belowNet_[parent], belowNet_[f]);
    }
  }
}

Rgb MapColours::DistinctColour(std::uint32_t file) {
  // The number is split into three bytes: file 255 becomes (0, 1, 0).
  const std::uint32_t n = file + 1;  // never black, which the frames are
  return {static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}

Rgb MapColours::Hue(std::uint32_t folder) const {
  const std::uint8_t hue = hue_[folder];
  return hue == kNoHue ? kRootGrey : kHues[hue];
}

// Only the sign counts, not the amount: any growth gives (206, 148, 148).
Rgb MapColours::Tint(std::int64_t net) const {
  if (net > 0) return Mix(kNeutral, kMapGrowthColour, 0.3);
  if (net < 0) return Mix(kNeutral, kMapShrinkColour, 0.3);
  return kNeutral;
}

Rgb MapColours::Fill(const MapTile& tile) const {
  switch (how_) {
    case MapColouring::Distinct: return tile.kind == TileKind::File ? DistinctColour(tile.file) : Rgb{0, 0, 0};
    case MapColouring::ByFolder: {
      const Rgb hue = Hue(tile.folder);
      switch (tile.kind) {
        // Files are lightened by 0.2 to 0.5, so they stay paler than the rest block's 0.15.
        case TileKind::File: return Lighter(hue, 0.2 + 0.3 * KindShift(map_.Name(map_.FileAt(tile.file))));
        case TileKind::Rest: return Lighter(hue, 0.15);
        case TileKind::Block: return hue;
        case TileKind::Folder: return Darker(hue, 0.3);
      }
      return hue;
    }
    case MapColouring::Growth: {
      switch (tile.kind) {
        case TileKind::File: {
          const MapChanges::Folder* folder = changed_[tile.folder];
          if (folder != nullptr) {
            const auto file = folder->files.find(map_.Name(map_.FileAt(tile.file)));
            if (file != folder->files.end() && file->second > 0) return kMapGrowthColour;
            if (file != folder->files.end() && file->second < 0) return kMapShrinkColour;
          }
          // Reached by unchanged files and by those whose changes cancel out.
          return Tint(ownNet_[tile.folder]);
        }
        case TileKind::Rest: return Darker(Tint(ownNet_[tile.folder]), 0.08);
        // A block stands for its whole subtree, so it takes the net that includes the folders
        // below.
        case TileKind::Block: return Darker(Tint(belowNet_[tile.folder]), 0.08);
        case TileKind::Folder: return kGrowthFrame;
      }
      return kNeutral;
    }
  }
  return {};
}

Rgb MapColours::Frame(const MapTile& tile) const {
  if (how_ == MapColouring::Distinct) return {0, 0, 0};
  if (tile.kind == TileKind::Folder) return Fill(tile);
  // Darker than the inside, so that neighbours of the same colour stay apart.
  return Darker(Fill(tile), 0.35);
}

Rgb MapColours::Label(const MapTile& tile) const { return IsDark(Frame(tile)) ? Rgb{255, 255, 255} : Rgb{0, 0, 0}; }

}  // namespace quarro
