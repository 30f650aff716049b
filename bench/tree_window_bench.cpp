// The tree window over a whole disk: writes a snapshot of 2,073,362 records
// shaped like a Debian system's disk, then times the tree window (offscreen)
// from the start of its load step to the tree shown on the screen, and to
// the whole folder tree unfolded under the heading, with its peak memory.
// Each round runs the floor of the job right before it: reading the
// snapshot file once, in a process of its own, and nothing else.
//
//   tree_window_bench [--records N] [--folders N] [--rounds N] [--dir DIR]
//   tree_window_bench --window SNAPSHOT [--list FILE]   one window's run; FILE gets its nodes
//
// Every measured run is a fresh process (its peak resident memory is the
// window program's own); the window's run prints a digest of every node's
// text, depth and expanded state, so that two builds can be shown to show
// the same tree.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/disk_snapshot.h"
#include "bench/spawned_run.h"
#include "engine/snapshot_record.h"
#include "engine/text_file.h"
#include "platform/fixed_us_settings.h"
#include "platform/posix_file_system.h"
#include "platform/recording_program_launcher.h"
#include "platform/scripted_dialogs.h"
#include "tree/frm_tree.h"

namespace {

using namespace quarro;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// ---------------------------------------------------------------------------
// The measured processes.

// The main window's pauses: pending events run, as the window's pump lets them.
class WindowPauses final : public TreeReadHost {
 public:
  void SetStatus(std::string_view /*text*/) override {}
  void LetEventsRun() override { QCoreApplication::processEvents(); }
  bool CancelRequested() const override { return false; }
};

// Every node in pre-order: its depth, whether the view shows it expanded
// (for a node with children) and its text, as a digest; and the count.
// With `list`, the lines the digest is made of are written there too.
std::pair<std::int64_t, QByteArray> TreeDigest(const QTreeView& view, std::FILE* list) {
  const QAbstractItemModel& model = *view.model();
  QCryptographicHash hash(QCryptographicHash::Sha256);
  std::int64_t nodes = 0;
  std::vector<std::pair<QModelIndex, int>> pending{{model.index(0, 0), 0}};
  while (!pending.empty()) {
    const auto [index, depth] = pending.back();
    pending.pop_back();
    ++nodes;
    const int children = model.rowCount(index);
    const QByteArray line = QByteArray::number(depth) + (children > 0 && view.isExpanded(index) ? " + " : " - ") +
                            index.data().toString().toUtf8() + '\n';
    hash.addData(line);
    if (list != nullptr) std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), list);
    for (int row = children; row-- > 0;) pending.emplace_back(model.index(row, 0, index), depth + 1);
  }
  return {nodes, hash.result().toHex().left(16)};
}

// The tree window as the launch shows it: loaded, then shown modally,
// maximized, over a stand-in for the main window.
int RunWindow(int argc, char** argv, const char* snapshot, const char* listPath) {
  QApplication app(argc, argv);
  QWidget owner;
  owner.resize(1000, 720);
  owner.show();
  QCoreApplication::processEvents();

  PosixFileSystem fs;
  FixedUsSettings regional;
  WindowPauses host;
  RecordingLauncher launcher;
  ScriptedDialogs dialogs;
  FrmTree frm(&owner,
              TreeWindowRequest{std::string(QUARRO_ASSETS_DIR) + "/", snapshot, Drive{'c', "c:", "/"},
                                TreeLoadServices{fs, regional, host}},
              launcher, dialogs);
  auto* view = frm.findChild<QTreeView*>("TreeView1");
  if (view == nullptr) return 1;

  const double residentBefore = StatusMb("VmRSS");
  const double cpuStart = CpuSeconds();
  const auto start = Clock::now();
  const TreeLoadResult loaded = frm.Load();
  const auto afterLoad = Clock::now();
  if (loaded.end != TreeLoadEnd::Built || !loaded.failure.empty()) {
    std::fprintf(stderr, "tree_window_bench: the load failed: %s\n", loaded.failure.c_str());
    return 1;
  }
  Clock::time_point shown, unfolded;
  double cpu = 0;
  QTimer::singleShot(0, &frm, [&] {
    // The window is up: wait until the screen shows it, and paint it whole.
    while (frm.windowHandle() == nullptr || !frm.windowHandle()->isExposed()) QCoreApplication::processEvents();
    frm.repaint();
    shown = Clock::now();
    // The plus sign of the heading: the whole folder tree below it, already unfolded.
    const QModelIndex heading = view->model()->index(0, 0, view->model()->index(0, 0));
    view->setExpanded(heading, true);
    view->scrollTo(heading, QAbstractItemView::PositionAtTop);
    frm.repaint();
    unfolded = Clock::now();
    cpu = CpuSeconds() - cpuStart;
    frm.close();
  });
  frm.ShowModal();
  const double resident = StatusMb("VmHWM");

  std::FILE* list = listPath == nullptr ? nullptr : std::fopen(listPath, "w");
  const auto [nodes, digest] = TreeDigest(*view, list);
  if (list != nullptr) std::fclose(list);
  std::printf("load %.4f shown %.4f unfolded %.4f cpu %.4f rss_before_mb %.1f rss_mb %.1f nodes %lld digest %s\n",
              Seconds(start, afterLoad), Seconds(start, shown), Seconds(start, unfolded), cpu, residentBefore, resident,
              static_cast<long long>(nodes), digest.constData());
  return 0;
}

// ---------------------------------------------------------------------------
// The driver.

struct WindowFigures {
  double load = 0, shown = 0, unfolded = 0, cpu = 0, rssBeforeMb = 0, rssMb = 0;
  long long nodes = 0;
  char digest[32] = {};
};

WindowFigures Parse(const std::string& line) {
  WindowFigures f;
  if (std::sscanf(line.c_str(),
                  "load %lf shown %lf unfolded %lf cpu %lf rss_before_mb %lf rss_mb %lf nodes %lld digest %31s",
                  &f.load, &f.shown, &f.unfolded, &f.cpu, &f.rssBeforeMb, &f.rssMb, &f.nodes, f.digest) != 8) {
    std::fprintf(stderr, "tree_window_bench: the window's run printed \"%s\"\n", line.c_str());
    std::exit(1);
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--floor") == 0) return RunFloor(argv[2]);
  if ((argc == 3 || (argc == 5 && std::strcmp(argv[3], "--list") == 0)) && std::strcmp(argv[1], "--window") == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return RunWindow(1, argv, argv[2], argc == 5 ? argv[4] : nullptr);
  }

  DiskBenchOptions o = ParseDiskBenchOptions(argc, argv, "tree_window_bench", DiskBenchOptions{2073362, 200000, 5, {}});
  const bool own = MakeWorkFolder(o, "quarro-tree-window-bench");
  const std::string snapshot = o.dir + "/DdfcXDir.ddf";
  const std::string printed = o.dir + "/out.txt";
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();

  const auto start = Clock::now();
  const SnapshotShape shape = WriteDiskSnapshot(snapshot, o.records, o.folders);
  std::printf(
      "snapshot: %lld records in %d folders, %d of them with files (the entries), depth up to %d, folder texts of "
      "%.0f characters on average; %.1f MB, written in %.1f s\n",
      static_cast<long long>(shape.records), shape.folders, shape.foldersWithFiles, shape.deepest,
      shape.averageFolderText, static_cast<double>(std::filesystem::file_size(snapshot)) / 1e6,
      Seconds(start, Clock::now()));

  // One run of each untimed, so every timed one finds the file in the cache.
  SpawnedRun floor, window;
  FirstLineOf("tree_window_bench", {self, "--floor", snapshot}, printed, floor);
  const WindowFigures first = Parse(FirstLineOf("tree_window_bench", {self, "--window", snapshot}, printed, window));
  std::printf("tree: %lld nodes, digest %s\n", first.nodes, first.digest);
  if (first.nodes != shape.foldersWithFiles + 2) {
    std::fprintf(stderr, "tree_window_bench: %lld nodes, not the %d folders and the two fixed nodes\n", first.nodes,
                 shape.foldersWithFiles);
    return 1;
  }

  std::printf(
      "round  load   floor s  floor CPU s   load s  shown s  unfolded s  CPU s   x floor (wall/CPU)   RSS before MB  "
      "peak RSS MB\n");
  std::vector<double> floorWall, floorCpu, load, shown, unfolded, cpu, ratio, ratioCpu, before, rss;
  for (int r = 1; r <= o.rounds; ++r) {
    const double loadAverage = LoadAverage();
    FirstLineOf("tree_window_bench", {self, "--floor", snapshot}, printed, floor);
    const WindowFigures f = Parse(FirstLineOf("tree_window_bench", {self, "--window", snapshot}, printed, window));
    if (std::strcmp(f.digest, first.digest) != 0) {
      std::fprintf(stderr, "tree_window_bench: round %d showed another tree (%s)\n", r, f.digest);
      return 1;
    }
    floorWall.push_back(floor.wall);
    floorCpu.push_back(floor.cpu);
    load.push_back(f.load);
    shown.push_back(f.shown);
    unfolded.push_back(f.unfolded);
    cpu.push_back(f.cpu);
    ratio.push_back(f.unfolded / floor.wall);
    ratioCpu.push_back(f.cpu / floor.cpu);
    before.push_back(f.rssBeforeMb);
    rss.push_back(f.rssMb);
    std::printf("%5d  %4.2f  %7.3f  %11.3f  %7.3f  %7.3f  %10.3f  %5.3f  %7.1fx / %5.1fx  %13.1f  %11.1f\n", r,
                loadAverage, floor.wall, floor.cpu, f.load, f.shown, f.unfolded, f.cpu, ratio.back(), ratioCpu.back(),
                f.rssBeforeMb, f.rssMb);
  }
  std::printf("median       %7.3f  %11.3f  %7.3f  %7.3f  %10.3f  %5.3f  %7.1fx / %5.1fx  %13.1f  %11.1f\n",
              Median(floorWall), Median(floorCpu), Median(load), Median(shown), Median(unfolded), Median(cpu),
              Median(ratio), Median(ratioCpu), Median(before), Median(rss));
  std::printf(
      "the tree window, from its load to the whole tree unfolded: %.3f s (%.3f s CPU), %s the 1 s target; peak RSS "
      "%.1f MB, %s the 120 MB target\n",
      Median(unfolded), Median(cpu), Median(unfolded) < 1.0 ? "within" : "over", Median(rss),
      Median(rss) < 120.0 ? "within" : "over");

  if (own) std::filesystem::remove_all(o.dir);
  return 0;
}
