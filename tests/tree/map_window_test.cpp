// The map in the tree window: read once the window is up, a choice in the
// tree outlined in the map and a click in the map choosing the tree's node,
// zooming in and out, the folder opened with the right button, the
// tooltip, stopping the read (Stop, Escape, closing the window), and the
// tree's largest-first order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <set>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "changes/history.h"
#include "platform/fixed_us_settings.h"
#include "platform/posix_file_system.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/tree/tree_test_support.h"
#include "tests/tree/window_test_support.h"
#include "tree/frm_tree.h"
#include "tree/map_painter.h"

namespace quarro::test {
namespace {

// The snapshot is read from a pipe the test writes, where it bends the open.
class PipedSnapshot final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::FILE* OpenFile(const std::string& path, FileUse use) override {
    if (!piped) return ForwardingFileSystem::OpenFile(path, use);
    int ends[2];
    if (::pipe(ends) != 0) return nullptr;
    struct stat st {};
    ::fstat(ends[0], &st);
    pipeId = st.st_ino;
    reader = ends[0];
    writer = ends[1];
    return ::fdopen(ends[0], "rb");
  }
  // Writes more than the reader takes at a time (256 KB), so that it reads
  // on; once it has let the pipe go, the rest goes nowhere.
  void WriteMore() const {
    const std::string text = SnapshotText(ManyRecords(10000, true));
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(writer, text.data() + at, text.size() - at);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }
  // Whether the reader's end of the pipe is closed.
  bool ReaderClosed() const {
    struct stat st {};
    return ::fstat(reader, &st) != 0 || st.st_ino != pipeId;
  }
  bool piped = false;
  int reader = -1;
  int writer = -1;
  ino_t pipeId = 0;
};

// The example drive's folders (nodes 3 c:\, 4 c:\a\, 5 c:\a\x\, 6 c:\b\)
// with sizes near enough to each other that every file is seen in the map.
const std::vector<SnapshotLine> kDrive = {{"c:\\b\\", 40000}, {"c:\\b\\", 30000}, {"c:\\a\\x\\", 20000},
                                          {"c:\\a\\", 35000}, {"c:\\", 25000},    {"c:\\", 10000}};

class MapWindow : public ::testing::Test {
 protected:
  MapWindow() {
    t.Folder("home");
    t.Folder("drive");
    CopyTreePictures(home);
    WriteSnapshot(home + "/DdfcXDir.ddf", kDrive, kTime1998);
    owner.resize(1000, 700);
  }
  ~MapWindow() override {
    if (fs.writer >= 0) ::close(fs.writer);
  }

  std::unique_ptr<FrmTree> Make() {
    TreeWindowRequest request{home + "/", home + "/DdfcXDir.ddf", Drive{'c', "c: [drive]", t.Path("drive")},
                              TreeLoadServices{fs, regional, host}};
    return std::make_unique<FrmTree>(&owner, std::move(request), launcher, dialogs);
  }
  std::unique_ptr<FrmTree> Shown() { return LoadedAndShown(Make()); }
  // Shown, with its map drawn.
  std::unique_ptr<FrmTree> Mapped() {
    auto frm = Shown();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frm->Map()->State() == MapState::Shown; }));
    return frm;
  }
  // The middle of the tile of the file f<n>.txt (the n-th record).
  static QPoint FileAt(FrmTree& frm, std::string_view name) {
    TreeMapView& view = *frm.Map();
    const TreeMap& map = *view.Map();
    for (const MapTile& tile : view.Layout().Tiles()) {
      if (tile.kind == TileKind::File && map.Name(map.FileAt(tile.file)) == name) {
        return QPointF(tile.x + tile.w / 2, tile.y + tile.h / 2).toPoint();
      }
    }
    ADD_FAILURE() << "no tile for " << name;
    return {};
  }
  static int CurrentNode(FrmTree& frm) {
    const TreeNode* node = frm.Model().NodeAt(frm.TreeView1()->currentIndex());
    return node == nullptr ? 0 : static_cast<int>(node - frm.Model().Tree().nodes.data()) + 1;
  }

  TempTree t;
  const std::string home = t.Path("home");
  QWidget owner;
  PosixFileSystem real;
  PipedSnapshot fs{real};
  FixedUsSettings regional;
  WorkState state;
  ScriptedReadHost host{state};
  RecordingLauncher launcher;
  ScriptedDialogs dialogs;
};

TEST_F(MapWindow, TheMapIsReadOnceTheWindowIsUpWithEveryFile) {
  auto frm = Make();
  ASSERT_EQ(frm->Load().end, TreeLoadEnd::Built);
  EXPECT_EQ(frm->Map()->State(), MapState::Empty);  // not while the tree loads
  frm->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frm->Map()->State() == MapState::Shown; }));
  std::vector<std::string> files;
  const TreeMap& map = *frm->Map()->Map();
  for (const MapTile& tile : frm->Map()->Layout().Tiles()) {
    if (tile.kind == TileKind::File)
      files.push_back(map.FolderText(tile.folder) + std::string(map.Name(map.FileAt(tile.file))));
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"c:\\a\\f4.txt", "c:\\a\\x\\f3.txt", "c:\\b\\f1.txt", "c:\\b\\f2.txt",
                                             "c:\\f5.txt", "c:\\f6.txt"}));
  EXPECT_EQ(frm->findChild<QPushButton*>("cmdMap")->text(), "Draw Map");
  EXPECT_FALSE(OpenInThisProcess(home + "/DdfcXDir.ddf"));
  // The tooltip names the file and its size.
  EXPECT_EQ(frm->Map()->TipAt(FileAt(*frm, "f1.txt")).toStdString(), "c:\\b\\f1.txt\n39K (40,000 bytes)");
}

TEST_F(MapWindow, AChoiceInTheTreeIsOutlinedInTheMapAndAClickInTheMapChoosesItsNode) {
  auto frm = Mapped();
  TreeMapView& map = *frm->Map();
  struct Case {
    int node;
    std::string folder;
  };
  for (const Case& c : {Case{4, "c:\\a\\"}, Case{6, "c:\\b\\"}, Case{3, "c:\\"}, Case{2, ""}}) {
    frm->TreeView1()->setCurrentIndex(frm->NodeIndex(c.node));
    EXPECT_EQ(map.SelectedFolder(), c.folder) << c.node;
  }
  struct Click {
    const char* file;
    int node;
    std::string selPath;
  };
  for (const Click& c : {Click{"f3.txt", 5, "c:\\a\\x\\"}, Click{"f2.txt", 6, "c:\\b\\"}, Click{"f6.txt", 3, ""}}) {
    QTest::mouseClick(&map, Qt::LeftButton, {}, FileAt(*frm, c.file));
    EXPECT_EQ(CurrentNode(*frm), c.node) << c.file;
    EXPECT_EQ(frm->SelPath(), c.selPath) << c.file;
    EXPECT_TRUE(map.SelectedFolder() == frm->Model().Tree().Tag(frm->Model().Tree().Node(c.node))) << c.file;
  }
  // The right button opens the folder under the pointer, as the tree's does;
  // the drive's root is not opened.
  QTest::mouseClick(&map, Qt::RightButton, {}, FileAt(*frm, "f4.txt"));
  EXPECT_EQ(launcher.opened, std::vector<std::string>{t.Path("drive") + "/a"});
  EXPECT_EQ(CurrentNode(*frm), 4);
  QTest::mouseClick(&map, Qt::RightButton, {}, FileAt(*frm, "f5.txt"));
  EXPECT_EQ(launcher.opened.size(), 1u);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MapWindow, DoubleClickShowsAFolderAndBackspaceGoesBackUp) {
  auto frm = Mapped();
  TreeMapView& map = *frm->Map();
  map.setFocus();
  QTest::mouseDClick(&map, Qt::LeftButton, {}, FileAt(*frm, "f3.txt"));
  EXPECT_EQ(map.ShownFolder(), "c:\\a\\");  // one level at a time
  QTest::mouseDClick(&map, Qt::LeftButton, {}, FileAt(*frm, "f3.txt"));
  EXPECT_EQ(map.ShownFolder(), "c:\\a\\x\\");
  EXPECT_EQ(map.Layout().Tiles()[0].folder, map.Map()->FindFolder("c:\\a\\x\\"));
  QTest::mouseDClick(&map, Qt::LeftButton, {}, FileAt(*frm, "f3.txt"));  // a file of the folder shown: no deeper
  EXPECT_EQ(map.ShownFolder(), "c:\\a\\x\\");
  EXPECT_EQ(frm->findChild<QLabel*>("lblMapStatus")->text(), "c:\\a\\x\\: Backspace goes back up");
  QTest::keyClick(&map, Qt::Key_Backspace);
  EXPECT_EQ(map.ShownFolder(), "c:\\a\\");
  QTest::keyClick(&map, Qt::Key_Backspace);
  EXPECT_EQ(map.ShownFolder(), "c:\\");
  QTest::keyClick(&map, Qt::Key_Backspace);
  EXPECT_EQ(map.ShownFolder(), "c:\\");
  // Enter goes into the chosen folder; Escape shows the whole drive again, and only then closes the window.
  frm->TreeView1()->setCurrentIndex(frm->NodeIndex(5));
  QTest::keyClick(&map, Qt::Key_Return);
  QTest::keyClick(&map, Qt::Key_Return);
  EXPECT_EQ(map.ShownFolder(), "c:\\a\\x\\");
  QTest::keyClick(&map, Qt::Key_Escape);
  EXPECT_EQ(map.ShownFolder(), "c:\\");
  EXPECT_TRUE(frm->isVisible());
  QTest::keyClick(&map, Qt::Key_Escape);
  EXPECT_FALSE(frm->isVisible());
}

// A read that waits for more of the snapshot is stopped at its next pause,
// and its file closed, by Stop, by Escape, or by the window closing.
TEST_F(MapWindow, TheReadCanBeStopped) {
  std::signal(SIGPIPE, SIG_IGN);  // a write to the pipe the read let go fails, and that is all
  const auto stoppers = std::vector<std::pair<const char*, std::function<void(FrmTree&)>>>{
      {"Stop", [](FrmTree& frm) { QTest::mouseClick(frm.findChild<QPushButton*>("cmdMap"), Qt::LeftButton); }},
      {"Escape", [](FrmTree& frm) { QTest::keyClick(frm.TreeView1(), Qt::Key_Escape); }},
      {"closing", [](FrmTree& frm) { frm.close(); }},
  };
  for (const auto& [what, stop] : stoppers) {
    SCOPED_TRACE(what);
    auto frm = Make();
    ASSERT_EQ(frm->Load().end, TreeLoadEnd::Built);
    fs.piped = true;  // the map's read, not the tree's
    frm->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs.writer >= 0; }));
    EXPECT_EQ(frm->Map()->State(), MapState::Building);
    EXPECT_EQ(frm->findChild<QPushButton*>("cmdMap")->text(), "Stop");
    fs.WriteMore();
    stop(*frm);
    EXPECT_EQ(frm->Map()->State(), MapState::Stopped);
    EXPECT_EQ(frm->isVisible(), std::string(what) != "closing");  // Escape stops the read, not the window
    // The read goes on to its next pause, sees the stop and lets its file go.
    fs.WriteMore();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs.ReaderClosed(); }));
    EXPECT_EQ(frm->Map()->State(), MapState::Stopped);
    EXPECT_EQ(frm->Map()->Map(), nullptr);
    ::close(fs.writer);
    fs.writer = -1;
    fs.piped = false;
  }
  // Drawn from the file when nothing stops it.
  auto frm = Shown();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frm->Map()->State() == MapState::Shown; }));
  EXPECT_EQ(frm->Map()->Map()->FileCount(), 6u);
}

// Size on Disk reads the map again with each folder as large as the totals
// kept beside the snapshot give it; without totals of this snapshot the map
// says there are none.
TEST_F(MapWindow, SizeOnDiskWeighsTheFoldersByTheTotalsOfTheSnapshot) {
  auto frm = Mapped();
  auto* onDisk = frm->findChild<QCheckBox*>("chkMapOnDisk");
  ASSERT_NE(onDisk, nullptr);
  const auto weightOf = [&frm](const char* folder) {
    const TreeMap& map = *frm->Map()->Map();
    return map.FolderAt(map.FindFolder(folder)).weight;
  };
  EXPECT_EQ(weightOf("c:\\b\\"), 70000);

  onDisk->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frm->Map()->State() == MapState::Failed; }));
  EXPECT_EQ(frm->findChild<QLabel*>("lblMapStatus")->text().toStdString(),
            "The snapshot of c: has no on-disk figures yet; the next Find Changes keeps them (quarro-cli update c:)");

  // Totals of this snapshot, in the walk's order: b holds sparse files.
  const std::optional<FileFingerprint> snapshot = FingerprintOf(real, home + "/DdfcXDir.ddf");
  ASSERT_TRUE(snapshot.has_value());
  char header[96];
  std::snprintf(header, sizeof header, "Quarro disk totals 1,%020llu,%016llx,0000000000000000\r\n",
                static_cast<unsigned long long>(snapshot->size), static_cast<unsigned long long>(snapshot->hash));
  WriteFileBytes(home + "/DdfcXDir.ddf.disk", std::string(header) +
                                                  "2,70000,4096,\"c:\\b\\\"\r\n"
                                                  "1,20000,20480,\"c:\\a\\x\\\"\r\n"
                                                  "1,35000,36864,\"c:\\a\\\"\r\n"
                                                  "2,35000,36864,\"c:\\\"\r\n");
  frm->findChild<QPushButton*>("cmdMap")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frm->Map()->State() == MapState::Shown; }))
      << frm->Map()->StatusText().toStdString();
  EXPECT_EQ(weightOf("c:\\b\\"), 4096);
  EXPECT_EQ(weightOf("c:\\a\\"), 36864 + 20480);
  EXPECT_EQ(weightOf("c:\\"), 4096 + 36864 + 20480 + 36864);

  onDisk->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frm->Map()->State() == MapState::Shown && weightOf("c:\\b\\") == 70000; }));
}

TEST_F(MapWindow, TheTreeShowsTheLargestFirstWhenAskedAndTheFirstOrderAgain) {
  // a holds less than b, and x of a less than y of a.
  WriteSnapshot(home + "/DdfcXDir.ddf",
                {{"c:\\b\\", 900000}, {"c:\\a\\y\\", 50000}, {"c:\\a\\x\\", 2048}, {"c:\\a\\", 1000}, {"c:\\", 5}},
                kTime1998);
  auto frm = Shown();
  auto* largest = frm->findChild<QCheckBox*>("chkLargestFirst");
  ASSERT_NE(largest, nullptr);
  EXPECT_FALSE(largest->isChecked());
  auto children = [&frm](int node) {
    std::vector<std::string> texts;
    const QModelIndex parent = frm->NodeIndex(node);
    texts.reserve(static_cast<std::size_t>(frm->Model().rowCount(parent)));
    for (int row = 0; row < frm->Model().rowCount(parent); ++row) {
      texts.push_back(frm->Model().index(row, 0, parent).data().toString().toStdString());
    }
    return texts;
  };
  const std::vector<std::string> first = {"    1K, c:\\a\\ (1 File)", "  879K, c:\\b\\ (1 File)"};
  const std::vector<std::string> firstInA = {"    2K, c:\\a\\x\\ (1 File)", "   49K, c:\\a\\y\\ (1 File)"};
  EXPECT_EQ(children(3), first);
  EXPECT_EQ(children(4), firstInA);
  frm->TreeView1()->setCurrentIndex(frm->NodeIndex(5));
  largest->click();
  EXPECT_EQ(children(3), (std::vector<std::string>{first[1], first[0]}));
  EXPECT_EQ(children(4), (std::vector<std::string>{firstInA[1], firstInA[0]}));
  // The nodes stay unfolded and the chosen one chosen.
  EXPECT_TRUE(frm->TreeView1()->isExpanded(frm->NodeIndex(4)));
  EXPECT_EQ(CurrentNode(*frm), 5);
  largest->click();
  EXPECT_EQ(children(3), first);
  EXPECT_EQ(children(4), firstInA);
}

// The painter's picture, as quarro-cli's PNG: its size, and in the middle of
// each file's rectangle that file's own colour (every file a colour of its
// own), so a file left out or painted over shows.
TEST(MapPicture, EveryFileIsPaintedWhereItsRectangleIs) {
  TreeMap map;
  int n = 0;
  for (const char* folder : {"c:\\", "c:\\docs\\", "c:\\docs\\old\\", "c:\\music\\a\\", "c:\\music\\b\\"}) {
    for (int i = 1; i <= 8; ++i) {
      ++n;
      map.Add(folder, "file" + std::to_string(n), 1000 + (n * 7919) % 50000);
    }
  }
  map.Add("c:\\docs\\", "empty", 0);
  map.Finish();
  const MapColours colours(map, MapColouring::Distinct);
  const QImage picture = DrawMap(map, map.Root(), QSize(800, 600), colours);
  EXPECT_EQ(picture.size(), QSize(800, 600));

  const MapLayout layout(map, map.Root(), MapRect{0, 0, 800, 600}, PaintStyle(MapFont()));
  std::set<std::uint32_t> seen;
  for (const MapTile& t : layout.Tiles()) {
    if (t.kind != TileKind::File) continue;
    seen.insert(t.file);
    const QColor centre = picture.pixelColor(QPointF(t.x + t.w / 2, t.y + t.h / 2).toPoint());
    EXPECT_EQ(centre, ToColor(MapColours::DistinctColour(t.file))) << map.Name(map.FileAt(t.file));
  }
  EXPECT_EQ(seen.size(), 40u);  // every file but the empty one
}

}  // namespace
}  // namespace quarro::test
