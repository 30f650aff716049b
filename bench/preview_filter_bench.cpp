// The preview's find over a million lines: the lines of an update run in
// folders of ten changes each, filtered for a rare text (a few lines), for
// a common one (every tenth line) and for one that is everywhere.
//
//   build-bench/bench/preview_filter_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "shell/preview_filter.h"

namespace {

constexpr int kLines = 1'000'000;

struct Preview {
  std::string text;
  // One past the last byte of each line in text, which holds no separators: adding "ab" and then
  // "c" gives "abc" and {2, 3}. A line starts where the one before it ends.
  std::vector<std::size_t> ends;

  void Add(const std::string& line) {
    text += line;
    ends.push_back(text.size());
  }
  quarro::PreviewLinesView View() const { return {text, ends}; }
};

// Built on the first call and shared by the three benchmarks.
const Preview& MillionLines() {
  static const Preview preview = [] {
    Preview p;
    p.text.reserve(std::size_t{kLines} * 40);
    p.ends.reserve(kLines);
    p.Add("Disk Activity on d: [data] Since 5/14/24 9:30:00 AM");
    int folder = 0;
    // The five lines held back are the totals below. A full folder takes 12 lines, so after the
    // heading and 83,332 folders there are 999,985; the last folder gets only 8 files, and the
    // count ends at exactly kLines.
    while (p.ends.size() < kLines - 5) {
      p.Add(" ");
      p.Add("In d:\\projects\\area" + std::to_string(folder) + "\\");
      for (int i = 0; i < 10 && p.ends.size() < kLines - 5; ++i) {
        const std::string name = "file" + std::to_string(folder * 10 + i);
        p.Add(i % 10 == 3 ? "     " + name + ".txt Grew from 1.000K to 2.000K" : "     Added " + name + ".txt (1.5K)");
      }
      ++folder;
    }
    p.Add(" ");
    p.Add("Total of Files Added = 1,234,567.00K");
    p.Add("Total of Files Deleted = .00K");
    p.Add("Changes to Existing Files = 83,333.00K");
    p.Add("Net Change = 1,317,900.00");
    return p;
  }();
  return preview;
}

void Filter(benchmark::State& state, const char* needle) {
  // Fetched before the loop, so building the text is not timed.
  const Preview& p = MillionLines();
  std::size_t kept = 0;
  for (auto _ : state) {
    const quarro::PreviewFilter found = quarro::FilterPreview(p.View(), needle);
    kept = found.rows.size();
    benchmark::DoNotOptimize(kept);
  }
  state.counters["lines"] = static_cast<double>(p.ends.size());
  state.counters["kept"] = static_cast<double>(kept);
}

// Only one line holds this: in file777770 and its neighbours a digit stands where the needle has
// its dot.
void BM_FindRare(benchmark::State& state) { Filter(state, "file77777."); }
// The lines spell it "Grew from", once in each of the 83,333 folders, so the count kept also shows
// whether case is ignored.
void BM_FindEveryTenth(benchmark::State& state) { Filter(state, "GREW FROM"); }
void BM_FindEverywhere(benchmark::State& state) { Filter(state, ".txt"); }

BENCHMARK(BM_FindRare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindEveryTenth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindEverywhere)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
