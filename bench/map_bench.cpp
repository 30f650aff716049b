// The map of a whole disk: writes a snapshot of 1,000,000 records shaped
// like a Debian system's disk (as tree_window_bench's, with the same share
// of folders), then in each round times, each in a process of its own:
//   - the floor of the job: reading the snapshot once, and nothing else;
//   - the map: the snapshot read into the map, laid out and painted on a
//     1600 x 1000 picture (offscreen), with its peak memory;
//   - the map in the window: a TreeMapView of that size reading the snapshot
//     on its thread while the window's own thread counts the longest gap
//     between its timer's ticks (how long the window could not answer),
//     then a second read stopped after 100 ms and the view closed.
//
//   map_bench [--records N] [--folders N] [--rounds N] [--dir DIR]
//   map_bench --map SNAPSHOT | --window SNAPSHOT | --floor SNAPSHOT   one measured process
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/disk_snapshot.h"
#include "bench/spawned_run.h"
#include "engine/text_file.h"
#include "platform/fixed_us_settings.h"
#include "tree/map_painter.h"
#include "tree/map_view.h"

namespace {

using namespace quarro;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

class NoPauses final : public TreeReadHost {
 public:
  void SetStatus(std::string_view /*text*/) override {}
  void LetEventsRun() override {}
  bool CancelRequested() const override { return false; }
};

// What was drawn, so that every round can be held to the first: each
// tile's kind, place, folder and file.
QByteArray Digest(const MapLayout& layout) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const MapTile& t : layout.Tiles()) {
    const float place[4] = {t.x, t.y, t.w, t.h};
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(place), sizeof place));
    const std::uint32_t refs[3] = {t.folder, t.file, static_cast<std::uint32_t>(t.kind)};
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(refs), sizeof refs));
  }
  return hash.result().toHex().left(16);
}

// The map as quarro-cli draws it: read, laid out, painted.
int RunMap(int argc, char** argv, const char* snapshot) {
  QApplication app(argc, argv);
  const QFont font = MapFont();
  const MapStyle style = PaintStyle(font);
  const double residentBefore = StatusMb("VmRSS");
  const double cpuStart = CpuSeconds();
  const auto start = Clock::now();
  TreeMap map;
  NoPauses host;
  TreeRead read;
  {
    TextReader reader(snapshot);
    read = LoadMap(reader, host, map);
  }
  const auto afterRead = Clock::now();
  const MapLayout layout(map, map.Root(), MapRect{0, 0, kWidth, kHeight}, style);
  const auto afterLayout = Clock::now();
  QImage picture(kWidth, kHeight, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    QPainter painter(&picture);
    PaintMap(painter, map, layout, MapColours(map, MapColouring::ByFolder), style, font);
  }
  const auto afterPaint = Clock::now();
  const double cpu = CpuSeconds() - cpuStart;
  if (read.end != TreeReadEnd::Finished) return 1;
  std::printf(
      "read %.4f layout %.4f paint %.4f total %.4f cpu %.4f rss_before_mb %.1f rss_mb %.1f map_mb %.1f tiles %zu "
      "files %zu folders %zu digest %s\n",
      Seconds(start, afterRead), Seconds(afterRead, afterLayout), Seconds(afterLayout, afterPaint),
      Seconds(start, afterPaint), cpu, residentBefore, StatusMb("VmHWM"),
      static_cast<double>(map.MemoryBytes()) / (1024.0 * 1024.0), layout.Tiles().size(), map.FileCount(),
      map.FolderCount(), Digest(layout).constData());
  return 0;
}

// The window's thread: a timer ticking every 2 ms, the longest time between
// two of its ticks.
class GapWatch {
 public:
  GapWatch() {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      longest_ = std::max(longest_, Seconds(last_, now));
      last_ = now;
    });
  }
  void Start() {
    longest_ = 0;
    last_ = Clock::now();
    timer_.start();
  }

  double Longest() {
    timer_.stop();
    return std::max(longest_, Seconds(last_, Clock::now()));
  }

 private:
  QTimer timer_;
  Clock::time_point last_;
  double longest_ = 0;
};

// Lets the window's events run (sleeping between them) until `done`.
void Settle(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer check;
  check.setInterval(1);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start();
  if (!done()) loop.exec();
}

// The map in a window: read on its thread while the window's thread
// answers; then a read stopped after 100 ms, and the view closed.
int RunWindow(int argc, char** argv, const char* snapshot) {
  QApplication app(argc, argv);
  FixedUsSettings regional;
  auto view = std::make_unique<TreeMapView>(regional);
  view->resize(kWidth, kHeight);
  view->show();
  Settle([&] { return view->isVisible(); });
  // The window as it is before a read: painted once, its font loaded (as
  // the tree beside it has in the tree window).
  {
    QImage warm(400, 40, QImage::Format_RGB32);
    QPainter painter(&warm);
    painter.setFont(view->font());
    painter.drawText(warm.rect(), Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(MapProgressText(0)));
  }
  view->repaint();
  const auto up = Clock::now();
  Settle([&] { return Seconds(up, Clock::now()) > 0.1; });
  GapWatch gaps;

  const auto start = Clock::now();
  gaps.Start();
  view->Build(std::fopen(snapshot, "rb"), snapshot);
  Settle([&] { return view->State() != MapState::Building; });
  view->repaint();  // the layout and the picture, on the window's thread
  const auto shown = Clock::now();
  Settle([&] { return Seconds(shown, Clock::now()) > 0.05; });
  const double longest = gaps.Longest();
  if (view->State() != MapState::Shown) return 1;

  gaps.Start();
  view->Build(std::fopen(snapshot, "rb"), snapshot);
  const auto building = Clock::now();
  Settle([&] { return Seconds(building, Clock::now()) > 0.1; });
  if (view->State() != MapState::Building) return 1;
  const auto stop = Clock::now();
  view->Stop();
  view.reset();  // the window closes: its read's thread ends with it
  const auto closed = Clock::now();
  const double longestStopped = gaps.Longest();
  std::printf("shown %.4f longest_gap_ms %.1f stopped_close_ms %.1f longest_gap_stopped_ms %.1f\n",
              Seconds(start, shown), longest * 1000, Seconds(stop, closed) * 1000, longestStopped * 1000);
  return 0;
}

// ---------------------------------------------------------------------------
// The driver.

struct MapFigures {
  double read = 0, layout = 0, paint = 0, total = 0, cpu = 0, rssBefore = 0, rss = 0, mapMb = 0;
  std::size_t tiles = 0, files = 0, folders = 0;
  char digest[32] = {};
};

MapFigures ParseMap(const std::string& line) {
  MapFigures f;
  if (std::sscanf(line.c_str(),
                  "read %lf layout %lf paint %lf total %lf cpu %lf rss_before_mb %lf rss_mb %lf map_mb %lf tiles %zu "
                  "files %zu folders %zu digest %31s",
                  &f.read, &f.layout, &f.paint, &f.total, &f.cpu, &f.rssBefore, &f.rss, &f.mapMb, &f.tiles, &f.files,
                  &f.folders, f.digest) != 12) {
    std::fprintf(stderr, "map_bench: the map's run printed \"%s\"\n", line.c_str());
    std::exit(1);
  }
  return f;
}

struct WindowFigures {
  double shown = 0, gapMs = 0, closeMs = 0, gapStoppedMs = 0;
};

WindowFigures ParseWindow(const std::string& line) {
  WindowFigures f;
  if (std::sscanf(line.c_str(), "shown %lf longest_gap_ms %lf stopped_close_ms %lf longest_gap_stopped_ms %lf",
                  &f.shown, &f.gapMs, &f.closeMs, &f.gapStoppedMs) != 4) {
    std::fprintf(stderr, "map_bench: the window's run printed \"%s\"\n", line.c_str());
    std::exit(1);
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--floor") == 0) return RunFloor(argv[2]);
  if (argc == 3 && (std::strcmp(argv[1], "--map") == 0 || std::strcmp(argv[1], "--window") == 0)) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return std::strcmp(argv[1], "--map") == 0 ? RunMap(1, argv, argv[2]) : RunWindow(1, argv, argv[2]);
  }

  DiskBenchOptions o = ParseDiskBenchOptions(argc, argv, "map_bench", DiskBenchOptions{1000000, 100000, 5, {}});
  const bool own = MakeWorkFolder(o, "quarro-map-bench");
  const std::string snapshot = o.dir + "/DdfcXDir.ddf";
  const std::string printed = o.dir + "/out.txt";
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();

  const auto start = Clock::now();
  const SnapshotShape shape = WriteDiskSnapshot(snapshot, o.records, o.folders);
  std::printf(
      "snapshot: %lld records in %d folders, %d of them with files, depth up to %d; %.1f MB, written in %.1f s\n",
      static_cast<long long>(shape.records), shape.folders, shape.foldersWithFiles, shape.deepest,
      static_cast<double>(std::filesystem::file_size(snapshot)) / 1e6, Seconds(start, Clock::now()));

  // One run of each untimed, so every timed one finds the file in the cache.
  SpawnedRun floor, run;
  FirstLineOf("map_bench", {self, "--floor", snapshot}, printed, floor);
  const MapFigures first = ParseMap(FirstLineOf("map_bench", {self, "--map", snapshot}, printed, run));
  ParseWindow(FirstLineOf("map_bench", {self, "--window", snapshot}, printed, run));
  std::printf("map: %zu files in %zu folders, %zu tiles on %dx%d, the map's arrays %.1f MB, digest %s\n", first.files,
              first.folders, first.tiles, kWidth, kHeight, first.mapMb, first.digest);

  std::printf(
      "round  load  floor s  floor CPU s  read s  layout s  paint s  map s  CPU s  x floor (wall/CPU)  RSS before MB  "
      "peak RSS MB | window: shown s  longest gap ms  stop+close ms  gap while stopped ms\n");
  std::vector<double> floorWall, floorCpu, read, layout, paint, total, cpu, ratio, ratioCpu, before, rss, shown, gap,
      close, gapStopped;
  for (int r = 1; r <= o.rounds; ++r) {
    const double load = LoadAverage();
    FirstLineOf("map_bench", {self, "--floor", snapshot}, printed, floor);
    const MapFigures m = ParseMap(FirstLineOf("map_bench", {self, "--map", snapshot}, printed, run));
    if (std::strcmp(m.digest, first.digest) != 0) {
      std::fprintf(stderr, "map_bench: round %d drew another map (%s)\n", r, m.digest);
      return 1;
    }
    const WindowFigures w = ParseWindow(FirstLineOf("map_bench", {self, "--window", snapshot}, printed, run));
    floorWall.push_back(floor.wall);
    floorCpu.push_back(floor.cpu);
    read.push_back(m.read);
    layout.push_back(m.layout);
    paint.push_back(m.paint);
    total.push_back(m.total);
    cpu.push_back(m.cpu);
    ratio.push_back(m.total / floor.wall);
    ratioCpu.push_back(m.cpu / floor.cpu);
    before.push_back(m.rssBefore);
    rss.push_back(m.rss);
    shown.push_back(w.shown);
    gap.push_back(w.gapMs);
    close.push_back(w.closeMs);
    gapStopped.push_back(w.gapStoppedMs);
    std::printf(
        "%5d  %4.2f  %7.3f  %11.3f  %6.3f  %8.3f  %7.3f  %5.3f  %5.3f  %7.1fx / %5.1fx  %13.1f  %11.1f | %15.3f  "
        "%14.1f  %13.1f  %20.1f\n",
        r, load, floor.wall, floor.cpu, m.read, m.layout, m.paint, m.total, m.cpu, ratio.back(), ratioCpu.back(),
        m.rssBefore, m.rss, w.shown, w.gapMs, w.closeMs, w.gapStoppedMs);
  }
  std::printf(
      "median       %7.3f  %11.3f  %6.3f  %8.3f  %7.3f  %5.3f  %5.3f  %7.1fx / %5.1fx  %13.1f  %11.1f | %15.3f  "
      "%14.1f  %13.1f  %20.1f\n",
      Median(floorWall), Median(floorCpu), Median(read), Median(layout), Median(paint), Median(total), Median(cpu),
      Median(ratio), Median(ratioCpu), Median(before), Median(rss), Median(shown), Median(gap), Median(close),
      Median(gapStopped));
  std::printf(
      "the map of %lld records read, laid out and painted: %.3f s (%.3f s CPU), %s the 1 s target; %.1fx / %.1fx the "
      "floor (medians of paired ratios); peak RSS %.1f MB\n",
      static_cast<long long>(shape.records), Median(total), Median(cpu), Median(total) < 1.0 ? "within" : "over",
      Median(ratio), Median(ratioCpu), Median(rss));

  if (own) std::filesystem::remove_all(o.dir);
  return 0;
}
