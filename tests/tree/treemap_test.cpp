// The map's core: the folders made from the records' folder texts, the
// squarified layout (areas, nesting, no overlaps, the same every time,
// rows near to squares, bounded pieces), hit-testing and a folder's tile,
// the per-folder totals that may stand in for the sizes, the read of a
// snapshot with its pauses, the growth colours and the SVG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <regex>

#include "platform/system_file_system.h"
#include "tests/support/temp_tree.h"
#include "tests/tree/tree_test_support.h"
#include "tree/map_colours.h"
#include "tree/map_layout.h"
#include "tree/map_link.h"
#include "tree/map_svg.h"
#include "tree/tree_load.h"
#include "tree/treemap.h"

namespace quarro::test {
namespace {

struct Rec {
  std::string folder, name;
  std::int64_t size;
};

// A small drive: files in the root, two top-level folders, one of them
// without files of its own, a folder three levels down, a file of no size.
const std::vector<Rec> kDrive = {
    {"c:\\b\\y\\", "big.iso", 9000}, {"c:\\b\\y\\", "log.txt", 500}, {"c:\\b\\x\\deep\\", "d.dat", 1200},
    {"c:\\b\\x\\", "c.dat", 2400},   {"c:\\a\\", "one.txt", 3000},   {"c:\\a\\", "two.txt", 3000},
    {"c:\\a\\", "empty.txt", 0},     {"c:\\", "boot.ini", 800},      {"c:\\", "pagefile.sys", 6100},
};

TreeMap MapOf(const std::vector<Rec>& records, const FolderTotals* totals = nullptr) {
  TreeMap map;
  for (const Rec& r : records) map.Add(r.folder, r.name, r.size);
  map.Finish(totals);
  return map;
}

// A style without frames or name bars, where every area is exactly its share.
MapStyle Bare() { return MapStyle{0, 0, 40, 0, 0}; }

double Overlap(const MapRect& a, const MapRect& b) {
  const double w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const double h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

bool Inside(const MapRect& inner, const MapRect& outer) {
  constexpr double e = 1e-3;
  return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.w <= outer.x + outer.w + e &&
         inner.y + inner.h <= outer.y + outer.h + e;
}

std::string PathOf(const TreeMap& map, const MapTile& t) {
  return map.FolderText(t.folder) + std::string(t.kind == TileKind::File ? map.Name(map.FileAt(t.file)) : "");
}

// The file tiles by path.
std::map<std::string, MapTile> FileTiles(const TreeMap& map, const MapLayout& layout) {
  std::map<std::string, MapTile> files;
  for (const MapTile& t : layout.Tiles()) {
    if (t.kind == TileKind::File) {
      EXPECT_TRUE(files.emplace(PathOf(map, t), t).second) << PathOf(map, t);
    }
  }
  return files;
}

TEST(TreeMap, FoldersComeFromTheFolderTextsWithTheirParents) {
  const TreeMap map = MapOf(kDrive);
  // c:\, b, y, x, deep, a: "c:\b\" holds no file and is made all the same.
  EXPECT_EQ(map.FolderCount(), 6u);
  EXPECT_EQ(map.FileCount(), kDrive.size());
  for (const char* text : {"c:\\", "c:\\a\\", "c:\\b\\", "c:\\b\\x\\deep\\"}) {
    const std::uint32_t f = map.FindFolder(text);
    ASSERT_NE(f, TreeMap::kNone) << text;
    EXPECT_EQ(map.FolderText(f), text);
  }
  EXPECT_EQ(map.FindFolder("c:\\B\\"), TreeMap::kNone);  // letter case matters
  EXPECT_EQ(map.NearestFolder("c:\\b\\x\\gone\\"), map.FindFolder("c:\\b\\x\\"));
  const TreeMap::Folder& b = map.FolderAt(map.FindFolder("c:\\b\\"));
  EXPECT_EQ(b.fileCount, 0u);
  EXPECT_EQ(b.weight, 9000 + 500 + 1200 + 2400);
  EXPECT_EQ(map.FolderAt(map.Root()).weight, 26000);
  // The heaviest first: b (13,100) before the root's own files' share, a (6,000).
  const std::span<const std::uint32_t> tops = map.Subfolders(map.FolderAt(map.Root()));
  ASSERT_EQ(tops.size(), 2u);
  EXPECT_EQ(map.Name(map.FolderAt(tops[0])), "b");
  EXPECT_EQ(map.TopFolderOf(map.FindFolder("c:\\b\\x\\deep\\")), tops[0]);
}

TEST(TreeMap, AFolderWhoseRecordsComeInTwoRunsIsOneFolder) {
  const TreeMap map = MapOf({{"c:\\a\\", "1", 10}, {"c:\\b\\", "2", 20}, {"c:\\a\\", "3", 30}, {"c:\\a\\", "4", 5}});
  const TreeMap::Folder& a = map.FolderAt(map.FindFolder("c:\\a\\"));
  ASSERT_EQ(a.fileCount, 3u);
  std::vector<std::string> names;
  for (const TreeMap::File& f : map.Files(a)) names.emplace_back(map.Name(f));
  EXPECT_EQ(names, (std::vector<std::string>{"3", "1", "4"}));  // the largest first
  EXPECT_EQ(a.weight, 45);
}

TEST(MapLayout, EveryFileHasARectangleInItsFolderWithItsShareOfTheArea) {
  const TreeMap map = MapOf(kDrive);
  const MapRect bounds{0, 0, 600, 400};
  for (const MapStyle& style : {Bare(), MapStyle{}, MapStyle{2, 14, 40, 3, 0}}) {
    SCOPED_TRACE(style.header);
    const MapLayout layout(map, map.Root(), bounds, style);
    const std::map<std::string, MapTile> files = FileTiles(map, layout);
    // Every file that has a size, once; the empty one takes no area.
    EXPECT_EQ(files.size(), kDrive.size() - 1);
    EXPECT_EQ(files.count("c:\\a\\empty.txt"), 0u);

    const std::vector<MapTile>& tiles = layout.Tiles();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      const MapTile& t = tiles[i];
      if (t.kind != TileKind::Folder) continue;
      // Each piece of a folder lies inside it, and their areas follow their weights.
      const MapRect inside = layout.Inside(t);
      const TreeMap::Folder& folder = map.FolderAt(t.folder);
      for (std::uint32_t j = static_cast<std::uint32_t>(i) + 1; j < t.end; j = tiles[j].end) {
        const MapTile& piece = tiles[j];
        EXPECT_TRUE(Inside(piece.Rect(), inside)) << PathOf(map, piece);
        const double weight = piece.kind == TileKind::File ? static_cast<double>(map.FileAt(piece.file).size)
                                                           : static_cast<double>(map.FolderAt(piece.folder).weight);
        EXPECT_NEAR(piece.Rect().Area(), inside.Area() * weight / static_cast<double>(folder.weight),
                    1e-3 * inside.Area())
            << PathOf(map, piece);
      }
    }
    // No two files, blocks or rests overlap.
    std::vector<MapRect> leaves;
    for (const MapTile& t : tiles) {
      if (t.kind != TileKind::Folder) leaves.push_back(t.Rect());
    }
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      for (std::size_t j = i + 1; j < leaves.size(); ++j) EXPECT_LT(Overlap(leaves[i], leaves[j]), 0.01);
    }
  }
  // Without frames every file's area is its share of the whole.
  const MapLayout bare(map, map.Root(), bounds, Bare());
  for (const Rec& r : kDrive) {
    if (r.size == 0) continue;
    const MapTile t = FileTiles(map, bare).at(r.folder + r.name);
    EXPECT_NEAR(t.Rect().Area(), bounds.Area() * static_cast<double>(r.size) / 26000.0, 0.01) << r.name;
  }
}

TEST(MapLayout, IsTheSameWhateverTheOrderOfTheRecordsTiesByName) {
  std::vector<Rec> records = kDrive;
  records.push_back({"c:\\a\\", "three.txt", 3000});  // three files of one size
  const TreeMap first = MapOf(records);
  std::mt19937 rng(7);
  std::shuffle(records.begin(), records.end(), rng);
  const TreeMap shuffled = MapOf(records);
  const MapLayout a(first, first.Root(), {0, 0, 640, 480}, MapStyle{});
  const MapLayout b(shuffled, shuffled.Root(), {0, 0, 640, 480}, MapStyle{});
  ASSERT_EQ(a.Tiles().size(), b.Tiles().size());
  for (std::size_t i = 0; i < a.Tiles().size(); ++i) {
    const MapTile& x = a.Tiles()[i];
    const MapTile& y = b.Tiles()[i];
    EXPECT_EQ(PathOf(first, x), PathOf(shuffled, y));
    EXPECT_EQ(std::tie(x.x, x.y, x.w, x.h, x.kind, x.end), std::tie(y.x, y.y, y.w, y.h, y.kind, y.end));
  }
  // Of files of one size, the first by name comes first.
  const std::span<const TreeMap::File> files = first.Files(first.FolderAt(first.FindFolder("c:\\a\\")));
  EXPECT_EQ(first.Name(files[0]), "one.txt");
  EXPECT_EQ(first.Name(files[1]), "three.txt");
  EXPECT_EQ(first.Name(files[2]), "two.txt");
}

TEST(MapLayout, RowsStayNearToSquares) {
  // The classic case: 6, 6, 4, 3, 2, 2, 1 in a 6 x 4 rectangle. The two
  // largest share the first row along the shorter side, 3 wide, each 3 x 2.
  std::vector<Rec> records;
  int n = 0;
  for (const int size : {6, 6, 4, 3, 2, 2, 1}) records.push_back({"c:\\", "f" + std::to_string(++n), size});
  const TreeMap small = MapOf(records);
  const MapLayout classic(small, small.Root(), {0, 0, 6, 4}, Bare());
  const std::map<std::string, MapTile> tiles = FileTiles(small, classic);
  EXPECT_NEAR(tiles.at("c:\\f1").w, 3, 1e-6);
  EXPECT_NEAR(tiles.at("c:\\f1").h, 2, 1e-6);
  EXPECT_NEAR(tiles.at("c:\\f2").y, 2, 1e-6);
  for (const auto& [path, t] : tiles) EXPECT_LT(AspectRatio(t.Rect()), 3.0) << path;

  // Many files of log-normal sizes: mostly near to squares.
  std::mt19937_64 rng(5);
  std::lognormal_distribution<double> size(8, 1.5);
  records.clear();
  for (int i = 0; i < 400; ++i) records.push_back({"c:\\", "g" + std::to_string(i), 1 + std::llround(size(rng))});
  const TreeMap many = MapOf(records);
  const MapLayout layout(many, many.Root(), {0, 0, 1600, 1000}, Bare());
  std::vector<double> ratios;
  for (const MapTile& t : layout.Tiles()) {
    if (t.kind == TileKind::File) ratios.push_back(AspectRatio(t.Rect()));
  }
  ASSERT_EQ(ratios.size(), 400u);
  std::sort(ratios.begin(), ratios.end());
  EXPECT_LT(ratios[ratios.size() / 2], 1.6);       // the median
  EXPECT_LT(ratios[ratios.size() * 9 / 10], 3.0);  // nine in ten
}

TEST(MapLayout, WhatIsTooSmallToSeeIsOneBlock) {
  std::vector<Rec> records;
  records.reserve(20000 + 30 + 50 + 1);
  for (int i = 0; i < 20000; ++i) records.push_back({"c:\\many\\", "f" + std::to_string(i), 100});
  for (int i = 0; i < 30; ++i) records.push_back({"c:\\many\\", "big" + std::to_string(i), 20000});
  for (int i = 0; i < 50; ++i) records.push_back({"c:\\many\\sub" + std::to_string(i) + "\\", "x", 1});
  records.push_back({"c:\\", "huge", 100000000});
  const TreeMap map = MapOf(records);
  const std::uint32_t many = map.FindFolder("c:\\many\\");

  // Laid out alone, the folder shows its 30 large files one by one; the
  // 20,000 files of some 4.5 square pixels each and the subfolders are one
  // block, its rest.
  const MapStyle style;
  const MapLayout alone(map, many, {0, 0, 400, 300}, style);
  const auto count = [&alone](TileKind kind) {
    return std::count_if(alone.Tiles().begin(), alone.Tiles().end(),
                         [kind](const MapTile& t) { return t.kind == kind; });
  };
  EXPECT_EQ(count(TileKind::File), 30);
  EXPECT_EQ(count(TileKind::Rest), 1);
  EXPECT_EQ(alone.Tiles().size(), 32u);
  // A folder inside the rest is shown by its folder's tile.
  EXPECT_EQ(alone.FolderTile(map, map.FindFolder("c:\\many\\sub7\\")), 0);

  // In the whole drive's map the folder is too small for its contents: one block.
  const MapLayout whole(map, map.Root(), {0, 0, 400, 300}, MapStyle{1, 0, 40, 60, 8});
  const int tile = whole.FolderTile(map, many);
  ASSERT_GE(tile, 0);
  EXPECT_EQ(whole.Tiles()[static_cast<std::size_t>(tile)].kind, TileKind::Block);
  EXPECT_EQ(whole.Tiles()[static_cast<std::size_t>(tile)].folder, many);
  EXPECT_EQ(whole.FolderTile(map, map.FindFolder("c:\\many\\sub7\\")), tile);
  EXPECT_EQ(whole.Tiles().size(), 3u);  // the root, huge and the block
}

TEST(MapLayout, HitFindsTheDeepestTileAndAFolderItsTile) {
  const TreeMap map = MapOf(kDrive);
  const MapLayout layout(map, map.Root(), {10, 20, 600, 400}, MapStyle{2, 14, 40, 3, 8});
  const std::vector<MapTile>& tiles = layout.Tiles();
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const MapTile& t = tiles[i];
    if (t.kind != TileKind::File) continue;
    EXPECT_EQ(layout.Hit(t.x + t.w / 2, t.y + t.h / 2), static_cast<int>(i)) << PathOf(map, t);
  }
  EXPECT_EQ(layout.Hit(5, 5), -1);
  EXPECT_EQ(layout.Hit(611, 100), -1);
  EXPECT_EQ(layout.Hit(11, 21), 0);  // the root's frame
  const std::uint32_t deep = map.FindFolder("c:\\b\\x\\deep\\");
  const int tile = layout.FolderTile(map, deep);
  ASSERT_GE(tile, 0);
  EXPECT_EQ(tiles[static_cast<std::size_t>(tile)].folder, deep);
  // On its name bar, a folder is what is hit.
  const MapTile& b = tiles[static_cast<std::size_t>(layout.FolderTile(map, map.FindFolder("c:\\b\\")))];
  ASSERT_TRUE(b.header);
  EXPECT_EQ(tiles[static_cast<std::size_t>(layout.Hit(b.x + 5, b.y + 5))].folder, map.FindFolder("c:\\b\\"));

  // Laid out from a folder below the root: the folders outside it have no tile.
  const MapLayout zoomed(map, map.FindFolder("c:\\b\\"), {0, 0, 300, 200}, MapStyle{});
  EXPECT_EQ(zoomed.FolderTile(map, map.FindFolder("c:\\a\\")), -1);
  EXPECT_EQ(zoomed.Tiles()[0].folder, map.FindFolder("c:\\b\\"));
}

// A table of folder figures, as the bytes the folders take on the disk.
class TableTotals final : public FolderTotals {
 public:
  TableTotals(std::map<std::string, std::int64_t> table, Covers cover) : table_(std::move(table)), cover_(cover) {}
  Covers Cover() const override { return cover_; }
  std::optional<std::int64_t> Bytes(std::string_view folder) const override {
    const auto it = table_.find(std::string(folder));
    return it == table_.end() ? std::nullopt : std::optional(it->second);
  }

 private:
  std::map<std::string, std::int64_t> table_;
  Covers cover_;
};

TEST(MapLayout, PerFolderTotalsTakeThePlaceOfTheSizes) {
  struct Case {
    const char* what;
    std::map<std::string, std::int64_t> table;
    FolderTotals::Covers cover;
    std::int64_t a, b, root;  // the folders' weights
  };
  using C = FolderTotals::Covers;
  const Case cases[] = {
      // a's own files take 12,288 on the disk; the folders the table leaves out keep their sizes.
      {"own files", {{"c:\\a\\", 12288}}, C::OwnFiles, 12288, 13100, 12288 + 13100 + 6900},
      {"own files, every folder",
       {{"c:\\", 8192}, {"c:\\a\\", 8192}, {"c:\\b\\y\\", 12288}, {"c:\\b\\x\\", 4096}, {"c:\\b\\x\\deep\\", 4096}},
       C::OwnFiles,
       8192,
       20480,
       36864},
      // Totals of a folder with everything below it; b's subfolders keep their sizes.
      {"with subfolders", {{"c:\\b\\", 20000}, {"c:\\", 50000}}, C::WithSubfolders, 6000, 20000, 50000},
      // A figure below what the subfolders hold leaves the folder's own files no area.
      {"too small", {{"c:\\b\\", 100}}, C::WithSubfolders, 6000, 13100, 6000 + 13100 + 6900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TableTotals totals(c.table, c.cover);
    const TreeMap map = MapOf(kDrive, &totals);
    EXPECT_EQ(map.FolderAt(map.FindFolder("c:\\a\\")).weight, c.a);
    EXPECT_EQ(map.FolderAt(map.FindFolder("c:\\b\\")).weight, c.b);
    EXPECT_EQ(map.FolderAt(map.Root()).weight, c.root);

    // The areas follow the figures; a folder's own files share its own part by their sizes.
    const MapRect bounds{0, 0, 800, 500};
    const MapLayout layout(map, map.Root(), bounds, Bare());
    const std::map<std::string, MapTile> files = FileTiles(map, layout);
    const double total = static_cast<double>(c.root);
    const MapTile& a = layout.Tiles()[static_cast<std::size_t>(layout.FolderTile(map, map.FindFolder("c:\\a\\")))];
    EXPECT_NEAR(a.Rect().Area(), bounds.Area() * static_cast<double>(c.a) / total, 0.01);
    EXPECT_NEAR(files.at("c:\\a\\one.txt").Rect().Area(), a.Rect().Area() / 2, 0.01);
    EXPECT_NEAR(files.at("c:\\pagefile.sys").Rect().Area() / files.at("c:\\boot.ini").Rect().Area(), 6100.0 / 800,
                1e-6);
  }
  // Weighed anew without the table: the sizes again.
  const TableTotals totals({{"c:\\a\\", 12288}}, C::OwnFiles);
  TreeMap map = MapOf(kDrive, &totals);
  map.Weigh(nullptr);
  EXPECT_EQ(map.FolderAt(map.FindFolder("c:\\a\\")).weight, 6000);
}

TEST(LoadMap, ReadsEveryRecordPausingEvery500AndCanBeCancelled) {
  TempTree dir;
  const std::string path = dir.Path("DdfcXDir.ddf");
  WriteSnapshot(path, ManyRecords(1201, true), kTime1998);
  {
    WorkState state;
    ScriptedReadHost host(state);
    TextReader snapshot(path);
    TreeMap map;
    const TreeRead read = LoadMap(snapshot, host, map);
    EXPECT_EQ(read.end, TreeReadEnd::Finished);
    EXPECT_EQ(read.records, 1201);
    EXPECT_EQ(map.FileCount(), 1201u);
    EXPECT_EQ(map.FolderCount(), 1202u);
    EXPECT_EQ(host.log, (std::vector<std::string>{"pause", "status:Building Map: 500 Files So Far", "pause",
                                                  "status:Building Map: 1000 Files So Far"}));
  }
  {
    TreeBuilding state;
    ScriptedReadHost host(state);
    host.cancelAtPause = 2;
    TextReader snapshot(path);
    TreeMap map;
    EXPECT_EQ(LoadMap(snapshot, host, map).end, TreeReadEnd::Cancelled);
    EXPECT_EQ(host.pauses, 2);
  }
  // A damaged record ends the read; the records before it are the map.
  WriteSnapshotBytes(path, SnapshotText(ExampleSnapshot()) + "12,\"x", kTime1998);
  WorkState state;
  ScriptedReadHost host(state);
  TextReader snapshot(path);
  TreeMap map;
  const TreeRead read = LoadMap(snapshot, host, map);
  EXPECT_EQ(read.end, TreeReadEnd::Damaged);
  EXPECT_EQ(read.records, 6);
  EXPECT_EQ(map.FolderAt(map.Root()).weight, 1000 + 3000 + 2048 + 599808 + 5120 + 100);
}

TEST(TreeNodeFinder, AFolderOfTheMapFindsTheNodeTheTreeShowsForIt) {
  struct Case {
    const char* folder;
    int withRoot, withoutRoot;  // the node in the example tree with and without the root's files
  };
  const Case cases[] = {
      {"c:\\", 3, 2},      {"c:\\a\\", 4, 3},          {"c:\\a\\x\\", 5, 4},
      {"c:\\b\\", 6, 5},   {"c:\\a\\x\\gone\\", 5, 4},  // a folder without files: the nearest above it
      {"c:\\zzz\\", 3, 2}, {"c:\\A\\", 3, 2},           // no folder of that case
  };
  auto treeOf = [](const std::vector<SnapshotLine>& lines) {
    FolderEntries entries;
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> sums;
    std::string last;
    for (const SnapshotLine& l : lines) {
      if (l.dir != last) entries.push_back(Entry(l.dir, 0));
      last = l.dir;
      ++entries.back().files;
      entries.back().bytes += l.size;
    }
    return BuildTree(std::move(entries), "x");
  };
  const FolderTree with = treeOf(ExampleSnapshot());
  const FolderTree without = treeOf(ExampleSnapshotWithoutRoot());
  const TreeNodeFinder withFinder(with);
  const TreeNodeFinder withoutFinder(without);
  for (const Case& c : cases) {
    EXPECT_EQ(withFinder.NodeFor(c.folder), c.withRoot) << c.folder;
    EXPECT_EQ(withoutFinder.NodeFor(c.folder), c.withoutRoot) << c.folder;
  }
  // A top-level folder without files of its own: its group's node, which
  // stands in for it (x, the first of it with files).
  const FolderTree group = treeOf({{"c:\\t\\y\\", 10}, {"c:\\t\\x\\", 20}, {"c:\\", 5}});
  const TreeNodeFinder groupFinder(group);
  EXPECT_EQ(group.Tag(group.Node(groupFinder.NodeFor("c:\\t\\"))), "c:\\t\\x\\");
  EXPECT_EQ(group.Tag(group.Node(groupFinder.NodeFor("c:\\t\\y\\"))), "c:\\t\\y\\");

  // The totals below each node, for the largest-first order: a group node
  // holds its top-level folder's (t: 30), a flattened node its own folder's.
  EXPECT_EQ(NodeTotals(group), (std::vector<std::int64_t>{0, 35, 35, 30, 10}));
  EXPECT_EQ(NodeTotals(with), (std::vector<std::int64_t>{0, 611076, 611076, 601856, 2048, 4000}));
}

TEST(MapColours, TheGrowthMapColoursGrownAndShrunkFiles) {
  const TreeMap map = MapOf(kDrive);
  MapChanges changes;
  auto change = [](ChangeKind kind, std::string folder, std::string name, std::int64_t from, std::int64_t to) {
    ChangeRecord c;
    c.kind = kind;
    c.folder = std::move(folder);
    c.name = std::move(name);
    c.oldSize = from;
    c.newSize = to;
    return c;
  };
  changes.Add(change(ChangeKind::Added, "c:\\b\\y\\", "big.iso", 0, 9000));
  changes.Add(change(ChangeKind::Grew, "c:\\", "boot.ini", 700, 800));
  changes.Add(change(ChangeKind::Shrunk, "c:\\b\\x\\", "c.dat", 5000, 2400));
  // a lost a file: its files that are left lean to the shrinking colour.
  changes.Add(change(ChangeKind::Deleted, "c:\\a\\", "gone.txt", 4000, 0));
  // A file that grew and shrank back is as it was.
  changes.Add(change(ChangeKind::Grew, "c:\\", "pagefile.sys", 6100, 7000));
  changes.Add(change(ChangeKind::Shrunk, "c:\\", "pagefile.sys", 7000, 6100));
  // A moved file arrived where it is and left where it was.
  ChangeRecord moved = change(ChangeKind::Moved, "c:\\a\\", "one.txt", 3000, 3000);
  moved.oldFolder = "c:\\b\\x\\";
  changes.Add(moved);
  EXPECT_EQ(changes.FileNet("c:\\a\\", "one.txt"), 3000);
  EXPECT_EQ(changes.FileNet("c:\\b\\x\\", "one.txt"), -3000);
  const MapColours colours(map, MapColouring::Growth, &changes);
  const MapLayout layout(map, map.Root(), {0, 0, 600, 400}, MapStyle{});
  const std::map<std::string, MapTile> files = FileTiles(map, layout);
  EXPECT_EQ(colours.Fill(files.at("c:\\b\\y\\big.iso")), kMapGrowthColour);
  EXPECT_EQ(colours.Fill(files.at("c:\\boot.ini")), kMapGrowthColour);
  EXPECT_EQ(colours.Fill(files.at("c:\\b\\x\\c.dat")), kMapShrinkColour);
  EXPECT_EQ(colours.Fill(files.at("c:\\a\\one.txt")), kMapGrowthColour);
  // Files no run changed are grey, tinted by their folder's net change: in
  // y, which grew, towards red; in a, which lost more than it gained, towards green.
  const Rgb grey = colours.Fill(files.at("c:\\b\\x\\deep\\d.dat"));
  const Rgb inGrown = colours.Fill(files.at("c:\\b\\y\\log.txt"));
  const Rgb inShrunk = colours.Fill(files.at("c:\\a\\two.txt"));
  EXPECT_TRUE(grey.r == grey.g && grey.g == grey.b);
  EXPECT_GT(inGrown.r, inGrown.g);
  EXPECT_GT(inShrunk.g, inShrunk.r);
  EXPECT_NE(colours.Fill(files.at("c:\\pagefile.sys")), kMapGrowthColour);
}

TEST(MapSvg, OneRectanglePerFileAndNamesXmlCanCarry) {
  std::vector<Rec> records = kDrive;
  records.push_back({"c:\\<&>\\", "a\"b'c<d>&e\x01\xff.txt", 4000});
  const TreeMap map = MapOf(records);
  const MapStyle style{1, 14, 40, 3, 8};
  const MapLayout layout(map, map.Root(), {0, 0, 800, 600}, style);
  const MapColours colours(map, MapColouring::ByFolder);
  const std::string svg = MapSvg(map, layout, colours, style, NumberSigns{});
  const std::regex file(R"(<rect class="file")");
  EXPECT_EQ(std::distance(std::sregex_iterator(svg.begin(), svg.end(), file), std::sregex_iterator()),
            static_cast<long>(records.size() - 1));
  EXPECT_NE(svg.find("width=\"800\" height=\"600\""), std::string::npos);
  EXPECT_NE(svg.find("<title>c:\\&lt;&amp;&gt;\\a&quot;b&apos;c&lt;d&gt;&amp;e\xEF\xBF\xBD\xEF\xBF\xBD.txt\n4K (4,000 "
                     "bytes)</title>"),
            std::string::npos);
  EXPECT_EQ(svg.find('\x01'), std::string::npos);
  // Every group that opens closes.
  const auto count = [&svg](const std::string& s) {
    std::size_t n = 0;
    for (std::size_t at = svg.find(s); at != std::string::npos; at = svg.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<g>"), count("</g>"));
  EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
}

// A hostile snapshot: a folder 20,000 levels down, beside a file in the
// root. Nothing on the way is recursive, nor quadratic in the depth.
TEST(MapLayout, AFolderTwentyThousandLevelsDownIsMadeLaidOutAndWritten) {
  std::string deep = "c:\\";
  for (int i = 0; i < 20000; ++i) deep += "d" + std::to_string(i % 10) + "\\";
  TableTotals totals({{"c:\\", 10}}, FolderTotals::Covers::OwnFiles);
  const TreeMap map = MapOf({{deep, "far.txt", 5000}, {"c:\\", "near.txt", 5000}}, &totals);
  EXPECT_EQ(map.FolderCount(), 20001u);
  EXPECT_EQ(map.FindFolder(deep), map.FolderCount() - 1);
  const MapStyle style{1, 14, 40, 3, 8};
  const MapLayout layout(map, map.Root(), {0, 0, 800, 600}, style);
  // Each level's frame takes its room: the chain ends in one block long before its last folder.
  EXPECT_LT(layout.Tiles().size(), 1000u);
  EXPECT_GE(layout.FolderTile(map, map.FindFolder(deep)), 0);
  const std::string svg = MapSvg(map, layout, MapColours(map, MapColouring::ByFolder), style, NumberSigns{});
  EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
}

}  // namespace
}  // namespace quarro::test
