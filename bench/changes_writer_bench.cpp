// The changes writer on the runs that cost it most, each in a process of its
// own, against the floor of its job: handing the bytes of the changes file it
// wrote to the system once more (a copy), run right before it in the same
// round. The runs:
//   moved1    1,000,000 changes of every kind, 1% of them files moved to
//             another folder (10,000 deleted and added files that pair)
//   added     1,000,000 added files: a whole disk after a damaged snapshot
//   movedall  500,000 files moved (1,000,000 deleted and added files): a
//             renamed tree, where every change pairs
// With --against BENCH (this program built on another version of the
// writer), each round also runs that one after a floor of its own, and the
// paired ratio of the two writers' times closes the table.
//
//   changes_writer_bench [--files N] [--rounds N] [--dir DIR] [--against BENCH]
//   changes_writer_bench write RUN FILES OUT SPILL   (one writer run; prints the moved lines)
//   changes_writer_bench copy FROM TO                (the floor)
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/spawned_run.h"
#include "changes/changes_file.h"
#include "engine/text_file.h"
#include "platform/fixed_us_settings.h"
#include "platform/system_file_system.h"

namespace {

using namespace quarro;

constexpr int kFolders = 20000;
constexpr std::int64_t kFolderStep = 7919;  // where a moved file goes: that many folders on

std::uint64_t Hash(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}

// Each folder holds the changes with indexes [f * per, (f + 1) * per); in
// movedall each index is a file moved (its deleted and its added line).
std::int64_t PerFolder(std::string_view run, std::int64_t files) {
  return std::max<std::int64_t>(1, (run == "movedall" ? files / 2 : files) / kFolders);
}

// The moved lines the run must give.
std::int64_t MovesOf(std::string_view run, std::int64_t files) {
  const std::int64_t indexes = PerFolder(run, files) * kFolders;
  return run == "movedall" ? indexes : run == "moved1" ? indexes / 100 : 0;
}

// Writes the changes of run `run` over `files` changes through the
// program's writer; returns the moved lines it wrote.
std::int64_t WriteRun(std::string_view run, std::int64_t files, const std::string& out, const std::string& spill) {
  const FixedUsSettings regional;
  std::vector<std::string> folders;
  folders.reserve(kFolders);
  for (int f = 0; f < kFolders; ++f) {
    folders.push_back("c:\\home\\user " + std::to_string(f % 97) + "\\projects\\p" + std::to_string(f) + "\\");
  }
  std::vector<std::string> stamps;
  for (int i = 0; i < 5000; ++i) {
    std::string text = regional.DateTimeText(1420070400 + std::int64_t{i} * 63113);
    text.resize(20, ' ');
    stamps.push_back(text);
  }
  const bool allMoved = run == "movedall";
  const bool allAdded = run == "added";
  const std::int64_t per = PerFolder(run, files);
  const auto moved = [&](std::int64_t i) { return allMoved || (!allAdded && i % 100 == 99); };

  TextWriter output(out);
  SystemFileSystem fs;
  ChangesWriter writer("/", regional, fs, spill);
  writer.AddOutput(output);
  std::string name;
  const auto note = [&](ChangeKind kind, std::int64_t i, int folder) {
    const std::uint64_t h = Hash(static_cast<std::uint64_t>(i));
    name = "file " + std::to_string(i) + (h % 3 == 0 ? ".dat" : h % 3 == 1 ? ".tar.gz" : "");
    ChangeNote n;
    n.kind = kind;
    n.folder = folders[static_cast<std::size_t>(folder)];
    n.name = name;
    const auto size = static_cast<std::int64_t>(h % 5'000'000);
    const std::string& stamp = stamps[(h >> 20) % stamps.size()];
    if (kind != ChangeKind::Added) {
      n.oldSize = size;
      n.oldStamp = stamp;
    }
    if (kind != ChangeKind::Deleted) {
      n.newSize = kind == ChangeKind::Grew ? size + 1 : kind == ChangeKind::Shrunk ? size / 2 : size;
      n.newStamp = kind == ChangeKind::Retimed ? stamps[(h >> 40) % stamps.size()] : stamp;
    }
    writer.Changed(n);
  };
  static constexpr std::array<ChangeKind, 20> kMix = {
      ChangeKind::Added,   ChangeKind::Added,   ChangeKind::Added,   ChangeKind::Added,   ChangeKind::Added,
      ChangeKind::Added,   ChangeKind::Added,   ChangeKind::Added,   ChangeKind::Deleted, ChangeKind::Deleted,
      ChangeKind::Deleted, ChangeKind::Deleted, ChangeKind::Deleted, ChangeKind::Deleted, ChangeKind::Grew,
      ChangeKind::Grew,    ChangeKind::Grew,    ChangeKind::Shrunk,  ChangeKind::Shrunk,  ChangeKind::Retimed};
  for (int f = 0; f < kFolders; ++f) {
    // The files moved here from the folder kFolderStep before this one.
    const int from = static_cast<int>((f - kFolderStep % kFolders + kFolders) % kFolders);
    for (std::int64_t i = from * per; i < (from + 1) * per; ++i) {
      if (moved(i)) note(ChangeKind::Added, i, f);
    }
    for (std::int64_t i = f * per; i < (f + 1) * per; ++i) {
      if (moved(i)) {
        note(ChangeKind::Deleted, i, f);
      } else {
        note(allAdded ? ChangeKind::Added : kMix[Hash(static_cast<std::uint64_t>(i) + 1) % kMix.size()], i, f);
      }
    }
  }
  RunSummary summary;
  summary.drive = "c:";
  summary.root = "/";
  summary.started = 1797500000;
  writer.Finish(summary);
  output.Close();
  return writer.Counts().movedFiles;
}

int Copy(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return 1;
  TextWriter out(to);
  std::string piece(std::size_t{256} << 10, '\0');
  for (std::size_t got; (got = std::fread(piece.data(), 1, piece.size(), in)) > 0;) {
    out.Write(std::string_view(piece.data(), got));
  }
  std::fclose(in);
  out.Close();
  return 0;
}

struct Options {
  std::int64_t files = 1000000;
  int rounds = 7;
  std::string dir;
  std::string against;
};

struct Figures {
  std::vector<double> wall, cpu, peak, wallRatio, cpuRatio;
};

// One floor, then one writer run, both timed; false when either failed.
bool PairedRound(const std::string& bench, const std::string& run, const Options& o, Figures& f,
                 std::vector<double>& writerWall) {
  const std::string out = o.dir + "/changes.jsonl";
  const std::string printed = o.dir + "/printed.txt";
  const SpawnedRun floor = RunTimed({bench, "copy", o.dir + "/reference.jsonl", o.dir + "/floor.jsonl"}, printed);
  const SpawnedRun writer = RunTimed({bench, "write", run, std::to_string(o.files), out, o.dir + "/changes.tmp"},
                                     printed);
  if (floor.status != 0 || writer.status != 0) {
    std::fprintf(stderr, "changes_writer_bench: %s ended with %d (floor %d)\n", run.c_str(), writer.status,
                 floor.status);
    return false;
  }
  f.wall.push_back(writer.wall);
  f.cpu.push_back(writer.cpu);
  f.peak.push_back(writer.peakMb);
  f.wallRatio.push_back(writer.wall / floor.wall);
  f.cpuRatio.push_back(writer.cpu / std::max(floor.cpu, 1e-3));
  writerWall.push_back(writer.wall);
  return true;
}

void PrintLine(const char* what, const Figures& f) {
  const auto [lo, hi] = std::minmax_element(f.wallRatio.begin(), f.wallRatio.end());
  std::printf("  %-24s %7.3f  %6.2fx  (%4.2f-%4.2f)  %7.3f  %6.2fx  %8.1f\n", what, Median(f.wall), Median(f.wallRatio),
              *lo, *hi, Median(f.cpu), Median(f.cpuRatio), Median(f.peak));
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--files") o.files = std::atoll(argv[i + 1]);
    else if (a == "--rounds") o.rounds = std::atoi(argv[i + 1]);
    else if (a == "--dir") o.dir = argv[i + 1];
    else if (a == "--against") o.against = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: changes_writer_bench [--files N] [--rounds N] [--dir DIR] [--against BENCH]\n");
      std::exit(2);
    }
  }
  o.rounds = std::max(o.rounds, 1);
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string_view(argv[1]) == "write") {
    std::printf("%lld\n", static_cast<long long>(WriteRun(argv[2], std::atoll(argv[3]), argv[4], argv[5])));
    return 0;
  }
  if (argc == 4 && std::string_view(argv[1]) == "copy") return Copy(argv[2], argv[3]);

  Options o = ParseOptions(argc, argv);
  bool own = false;
  if (o.dir.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarro-writer-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    o.dir = pattern;
    own = true;
  }
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const char* runs[] = {"moved1", "added", "movedall"};
  std::printf("changes writer, %lld changes a run; each figure the median of %d paired rounds\n",
              static_cast<long long>(o.files), o.rounds);
  std::printf("  %-24s %7s  %7s  %11s  %7s  %7s  %8s\n", "run", "wall s", "x floor", "(min-max)", "CPU s", "x floor",
              "peak MB");
  for (int r = 0; r < 3; ++r) {
    const std::string run = runs[r];
    // One run untimed: the floor's reference file, and its figures checked.
    const std::string reference = o.dir + "/reference.jsonl";
    const SpawnedRun warm = RunTimed({self, "write", run, std::to_string(o.files), reference, o.dir + "/changes.tmp"},
                                     o.dir + "/moves");
    std::FILE* printed = std::fopen((o.dir + "/moves").c_str(), "r");
    long long moves = -1;
    if (printed != nullptr) {
      if (std::fscanf(printed, "%lld", &moves) != 1) moves = -1;
      std::fclose(printed);
    }
    if (warm.status != 0 || moves != MovesOf(run, o.files)) {
      std::fprintf(stderr, "changes_writer_bench: %s wrote %lld moved lines, not %lld (status %d)\n", run.c_str(),
                   moves, static_cast<long long>(MovesOf(run, o.files)), warm.status);
      return 1;
    }
    std::printf("%s: %.1f MB of changes, %lld moved lines; 1-min load %.2f\n", run.c_str(),
                static_cast<double>(std::filesystem::file_size(reference)) / 1e6, moves, LoadAverage());
    Figures mine, other;
    std::vector<double> mineWall, otherWall, paired;
    for (int round = 0; round < o.rounds; ++round) {
      if (!PairedRound(self, run, o, mine, mineWall)) return 1;
      if (!o.against.empty()) {
        if (!PairedRound(o.against, run, o, other, otherWall)) return 1;
        paired.push_back(mineWall.back() / otherWall.back());
      }
    }
    PrintLine("this writer", mine);
    if (!o.against.empty()) {
      PrintLine("the other writer", other);
      std::printf("  this writer's time over the other's: %.2fx (median of paired rounds)\n", Median(paired));
    }
  }
  if (own) std::filesystem::remove_all(o.dir);
  return 0;
}
