// Growth by folder from a million changes: writes a changes file of
// 1,000,000 change records over 20,000 folders down to depth 8 with the
// program's own writer, then times `quarro-cli growth c: --file` on it from
// start to the printed tree, each round paired with the summing alone
// (GrowthTree::AddFile in this process), and prints every round and the
// medians.
//
//   growth_bench [--records N] [--folders N] [--rounds N] [--dir DIR]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/spawned_run.h"
#include "changes/changes_file.h"
#include "changes/growth.h"
#include "engine/text_file.h"
#include "platform/fixed_us_settings.h"
#include "platform/system_file_system.h"

namespace {

using namespace quarro;
using Clock = std::chrono::steady_clock;

struct Options {
  int records = 1000000;
  int folders = 20000;
  int rounds = 7;
  std::string dir;  // where the changes file goes; a fresh temporary folder by default
};

constexpr int kMaxDepth = 8;
constexpr int kTopFolders = 40;

std::string RandomName(std::mt19937_64& rng, int least, int most) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_.";
  std::uniform_int_distribution<int> length(least, most);
  std::uniform_int_distribution<int> letter(0, sizeof kLetters - 2);
  std::string name(static_cast<std::size_t>(length(rng)), ' ');
  for (char& c : name) c = kLetters[letter(rng)];
  name.front() = static_cast<char>('a' + letter(rng) % 26);  // no name starts or ends with a blank
  name.back() = 'z';
  return name;
}

// The folders' recorded texts, sorted as a walk visits them: a folder's
// subfolders right after it. The first kTopFolders lie in the root, each
// further one below a folder made before it, down to kMaxDepth levels.
std::vector<std::string> MakeFolders(std::mt19937_64& rng, int count) {
  std::vector<std::string> texts;
  std::vector<int> depth;
  texts.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string parent = "c:\\";
    int d = 1;
    if (i >= kTopFolders) {
      std::uniform_int_distribution<int> pick(0, i - 1);
      int p = pick(rng);
      while (depth[static_cast<std::size_t>(p)] >= kMaxDepth) p = pick(rng);
      parent = texts[static_cast<std::size_t>(p)];
      d = depth[static_cast<std::size_t>(p)] + 1;
    }
    texts.push_back(parent + RandomName(rng, 3, 18) + "\\");
    depth.push_back(d);
  }
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

// Writes the changes file; returns the number of records written.
std::int64_t WriteChangesFile(const std::string& path, const Options& o) {
  std::mt19937_64 rng(20261217);
  const std::vector<std::string> folders = MakeFolders(rng, o.folders);

  // Changes per folder, heavy-tailed as real changes are: a few folders
  // (caches, logs, downloads) hold most of them.
  std::vector<double> weight(folders.size());
  std::uniform_real_distribution<double> unit(0.0001, 1.0);
  double total = 0;
  for (double& w : weight) total += (w = std::pow(unit(rng), -1.2));
  std::vector<std::int64_t> count(folders.size());
  std::int64_t assigned = 0;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    assigned += count[i] = static_cast<std::int64_t>(weight[i] / total * o.records);
  }
  for (std::size_t i = 0; assigned < o.records; i = (i + 1) % folders.size(), ++assigned) ++count[i];

  FixedUsSettings regional;
  std::vector<std::string> stamps;
  for (int i = 0; i < 5000; ++i) {
    std::string text = regional.DateTimeText(1420070400 + std::int64_t{i} * 63113);
    text.resize(20, ' ');
    stamps.push_back(text);
  }

  TextWriter out(path);
  SystemFileSystem fs;
  ChangesWriter writer("/", regional, fs, o.dir + "/changes.tmp");
  writer.AddOutput(out);
  std::discrete_distribution<int> kind({40, 30, 15, 10, 5});  // added, deleted, grew, shrunk, retimed
  std::uniform_int_distribution<std::size_t> stamp(0, stamps.size() - 1);
  std::lognormal_distribution<double> size(9.0, 2.5);  // a median of 8 KB, a long tail
  std::int64_t written = 0;
  for (std::size_t f = 0; f < folders.size(); ++f) {
    for (std::int64_t n = 0; n < count[f]; ++n) {
      const std::string name = RandomName(rng, 4, 30) + ".dat";
      const auto a = static_cast<std::int64_t>(size(rng));
      const auto b = static_cast<std::int64_t>(size(rng));
      ChangeNote note;
      note.kind = static_cast<ChangeKind>(kind(rng));
      note.folder = folders[f];
      note.name = name;
      const std::string& oldStamp = stamps[stamp(rng)];
      const std::string& newStamp = stamps[stamp(rng)];
      const bool wasThere = note.kind != ChangeKind::Added;
      const bool isThere = note.kind != ChangeKind::Deleted;
      if (wasThere) note.oldStamp = oldStamp;
      if (isThere) note.newStamp = newStamp;
      switch (note.kind) {
        case ChangeKind::Added: note.newSize = a; break;
        case ChangeKind::Deleted: note.oldSize = a; break;
        case ChangeKind::Grew:
          note.oldSize = std::min(a, b);
          note.newSize = std::max(a, b) + 1;
          break;
        case ChangeKind::Shrunk:
          note.oldSize = std::max(a, b) + 1;
          note.newSize = std::min(a, b);
          break;
        case ChangeKind::Retimed:
        case ChangeKind::Moved:  // not drawn: the merge notes no move
          note.oldSize = note.newSize = a;
          break;
      }
      writer.Changed(note);
      ++written;
    }
  }
  RunSummary summary;
  summary.drive = "c:";
  summary.root = "/";
  summary.kind = RunKind::Update;
  summary.started = 1797500000;
  writer.Finish(summary);
  out.Close();
  return written;
}

// quarro-cli growth c: --file PATH, its output in `printed`.
SpawnedRun TimeCli(const std::string& path, const std::string& printed) {
  return RunTimed({QUARRO_CLI, "--quiet", "--color", "never", "growth", "c:", "--file", path}, printed);
}

// GrowthTree::AddFile alone; returns its time and checks that it summed
// every record.
double TimeAddFile(const std::string& path, std::int64_t records) {
  const auto start = Clock::now();
  GrowthTree tree;
  tree.AddFile(path);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const GrowthFigures& f = tree.Root().figures;
  if (f.filesAdded + f.filesDeleted + f.filesChanged != records) {
    const long long held = f.filesAdded + f.filesDeleted + f.filesChanged;
    std::fprintf(stderr, "growth_bench: the tree holds %lld changes, not %lld\n", held,
                 static_cast<long long>(records));
    std::exit(1);
  }
  return seconds;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--records") o.records = std::atoi(argv[i + 1]);
    else if (a == "--folders") o.folders = std::atoi(argv[i + 1]);
    else if (a == "--rounds") o.rounds = std::atoi(argv[i + 1]);
    else if (a == "--dir") o.dir = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: growth_bench [--records N] [--folders N] [--rounds N] [--dir DIR]\n");
      std::exit(2);
    }
  }
  o.rounds = std::max(o.rounds, 1);
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = ParseOptions(argc, argv);
  bool own = false;
  if (o.dir.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarro-growth-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    o.dir = pattern;
    own = true;
  }
  const std::string path = o.dir + "/changes.jsonl";
  const std::string printed = o.dir + "/growth.txt";

  auto start = Clock::now();
  const std::int64_t records = WriteChangesFile(path, o);
  const double writeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("changes file: %lld records over %d folders (depth up to %d), %.1f MB, written in %.2f s\n",
              static_cast<long long>(records), o.folders, kMaxDepth,
              static_cast<double>(std::filesystem::file_size(path)) / 1e6, writeSeconds);

  // One run untimed, so every timed one finds the file in the cache; its
  // output is checked.
  const SpawnedRun warm = TimeCli(path, printed);
  std::ifstream firstLine(printed);
  std::string line;
  std::getline(firstLine, line);
  if (warm.status != 0 || line.rfind("Growth of c: in ", 0) != 0) {
    std::fprintf(stderr, "growth_bench: quarro-cli growth failed (status %d): %s\n", warm.status, line.c_str());
    return 1;
  }

  std::printf("round  load   cli wall s  cli CPU s  cli peak MB  AddFile s\n");
  std::vector<double> wall, cpu, peak, addFile;
  for (int r = 1; r <= o.rounds; ++r) {
    const double load = LoadAverage();
    const SpawnedRun run = TimeCli(path, printed);
    if (run.status != 0) {
      std::fprintf(stderr, "growth_bench: quarro-cli growth ended with %d\n", run.status);
      return 1;
    }
    const double alone = TimeAddFile(path, records);
    wall.push_back(run.wall);
    cpu.push_back(run.cpu);
    peak.push_back(run.peakMb);
    addFile.push_back(alone);
    std::printf("%5d  %4.2f  %11.3f  %9.3f  %11.1f  %9.3f\n", r, load, run.wall, run.cpu, run.peakMb, alone);
  }
  const double medianWall = Median(wall);
  std::printf("median       %11.3f  %9.3f  %11.1f  %9.3f\n", medianWall, Median(cpu), Median(peak), Median(addFile));
  std::printf("quarro-cli growth --file, records to the printed tree: %.3f s, %s the 1 s target\n", medianWall,
              medianWall < 1.0 ? "within" : "over");

  if (own) std::filesystem::remove_all(o.dir);
  return 0;
}
