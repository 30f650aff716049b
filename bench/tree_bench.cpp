// The directory space tree from a large snapshot: the totals read and the
// node build together, as the tree window's load step runs them. Reports the
// time per load and the peak of heap memory during one load, so that runs
// with the same folders and four times the records (memory alike) can be set
// beside runs with four times the folders (memory grows).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench/heap_counter.h"
#include "engine/snapshot_record.h"
#include "engine/text_file.h"
#include "platform/fixed_us_settings.h"
#include "platform/posix_file_system.h"
#include "tree/tree_load.h"

namespace {

using namespace quarro;

class NoWindow final : public TreeReadHost {
 public:
  void SetStatus(std::string_view text) override { benchmark::DoNotOptimize(text.data()); }
  void LetEventsRun() override {}
  bool CancelRequested() const override { return false; }
};

// The snapshots live in one temporary folder, removed at exit.
struct SnapshotFolder {
  SnapshotFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarro-tree-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~SnapshotFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

// A snapshot as the walk writes it: `folders` folders below the root (30 top-
// level folders, the rest spread under them), the records spread evenly over
// them and the root, subfolders in descending order before their parent's files.
const std::string& SnapshotFile(int records, int folders) {
  static SnapshotFolder dir;
  static std::map<std::pair<int, int>, std::string> made;
  auto [it, fresh] = made.try_emplace({records, folders});
  if (!fresh) return it->second;
  it->second = dir.path + "/Ddf" + std::to_string(records) + "x" + std::to_string(folders) + ".ddf";

  constexpr int kTop = 30;
  const int perTop = folders / kTop - 1;  // subfolders under each top-level folder
  const int groups = kTop * (perTop + 1) + 1;
  const int base = records / groups;
  int extra = records % groups;
  int fileNo = 0;
  TextWriter out(it->second);
  auto write = [&](const std::string& folder) {
    const int n = base + (extra-- > 0 ? 1 : 0);
    for (int i = 0; i < n; ++i) {
      ++fileNo;
      WriteRecord(out, 1000 + (std::int64_t{fileNo} * 7919) % 900000, "1/5/98 3:04:05 PM   ", folder,
                  "file" + std::to_string(fileNo) + ".dat");
    }
  };
  char name[64];
  for (int top = kTop - 1; top >= 0; --top) {
    for (int sub = perTop - 1; sub >= 0; --sub) {
      std::snprintf(name, sizeof name, "c:\\folder%02d\\sub%05d\\", top, sub);
      write(name);
    }
    std::snprintf(name, sizeof name, "c:\\folder%02d\\", top);
    write(name);
  }
  write("c:\\");
  out.Close();
  return it->second;
}

void BM_LoadTree(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const int folders = static_cast<int>(state.range(1));
  const std::string& path = SnapshotFile(records, folders);
  NoWindow host;
  PosixFileSystem fs;
  FixedUsSettings regional;
  std::size_t peak = 0;
  std::size_t nodes = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    ResetHeapPeak();
    TreeLoadResult result = LoadTree(path, TreeLoadServices{fs, regional, host});
    if (result.end != TreeLoadEnd::Built || !result.failure.empty()) state.SkipWithError("the load failed");
    nodes = result.tree.Count();
    peak = std::max(peak, HeapPeak() - before);
    benchmark::DoNotOptimize(result);
  }
  state.counters["records"] = records;
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["peak_heap_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  state.counters["records/s"] = benchmark::Counter(records, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_LoadTree)
    ->ArgNames({"records", "folders"})
    ->Args({1000000, 30000})
    ->Args({250000, 30000})
    ->Args({1000000, 120000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
