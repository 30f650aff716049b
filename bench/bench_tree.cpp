// quarro-bench-tree: builds the synthetic tree the scan benchmark walks, and
// applies or takes back its ~1% mutation.
//
//   quarro-bench-tree make   DIR [--files N] [--folders F] [--seed S] [--jobs J] [--spread-times]
//   quarro-bench-tree mutate DIR [--percent P] [--mutation-seed M]
//   quarro-bench-tree revert DIR [--percent P] [--mutation-seed M]
//
// The tree is a pure function of (files, folders, seed), kept in DIR.params
// beside the tree, so mutate and revert recompute every name instead of
// walking a million files. The mutation deletes, resizes and adds about a
// third of P% of the files each; revert restores the exact starting state
// (sizes and modified times included), so every repetition of the timed
// update starts from the same tree. Both are idempotent.
//
// Files are sparse (ftruncate): a share of them has a size so that resizing
// changes something, without writing any data.
//
// --spread-times gives every file its own modified time, drawn evenly from
// ten years, instead of mostly its folder's: the same names and sizes, but
// nearly every record carries a date-time text of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

// Our own generator and draws, so the tree is the same with every compiler
// and standard library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n).
  std::uint64_t Below(std::uint64_t n) { return n == 0 ? 0 : Next() % n; }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  bool Chance(double p) { return Unit() < p; }
  double Gauss() {
    double u1 = Unit();
    if (u1 < 1e-300) u1 = 1e-300;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * Unit());
  }

 private:
  std::uint64_t s_;
};

constexpr int kMaxDepth = 8;
constexpr std::int64_t kMutationTime = 1735000000;  // 2024-12-24: later than every planned time

struct PlannedFile {
  std::string name;
  std::int64_t size;
  std::int64_t mtime;
};

struct PlannedFolder {
  std::string path;  // relative to the tree root; "" for the root itself
  int depth;
  std::vector<PlannedFile> files;
};

struct Params {
  std::uint64_t files = 1000000;
  std::uint64_t folders = 30000;
  std::uint64_t seed = 95;
  bool spreadTimes = false;
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A name of mixed length, letter case and characters: mostly letters and
// digits, some blanks, dashes, commas and dots, now and then an accented
// letter, and for files usually an extension.
std::string MakeName(Rng& rng, bool isFile) {
  static constexpr const char* kExtensions[] = {".txt",  ".h",  ".c",    ".cpp", ".so",     ".png", ".PNG", ".Jpg",
                                                ".html", ".py", ".gz",   ".xml", ".json",   ".DLL", ".EXE", ".mo",
                                                ".md",   ".1",  ".conf", ".ini", ".tar.gz", ".Doc"};
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
  static constexpr std::string_view kPunct = " -_.,+~()";
  static constexpr const char* kAccented[] = {"\xc3\xa9", "\xc3\xbc", "\xc3\x85", "\xc3\xb1"};

  const double bucket = rng.Unit();
  size_t length;
  if (bucket < 0.20) length = 1 + rng.Below(6);
  else if (bucket < 0.70) length = 7 + rng.Below(10);
  else if (bucket < 0.95) length = 17 + rng.Below(24);
  else length = 41 + rng.Below(60);

  const std::uint64_t caseStyle = rng.Below(4);  // lower, Capitalised, UPPER, mixed
  std::string name;
  name.reserve(length + 8);
  for (size_t i = 0; i < length; ++i) {
    const double k = rng.Unit();
    if (k < 0.80) {
      char c = kLetters[rng.Below(kLetters.size())];
      const bool upper = caseStyle == 2 || (caseStyle == 1 && i == 0) || (caseStyle == 3 && rng.Chance(0.3));
      if (upper) c = static_cast<char>(c - 'a' + 'A');
      name += c;
    } else if (k < 0.92) {
      name += static_cast<char>('0' + rng.Below(10));
    } else if (k < 0.995) {
      // No blank or dot at either end, where some tools trim them.
      const char c = kPunct[rng.Below(kPunct.size())];
      name += (i == 0 || i + 1 == length) && (c == ' ' || c == '.') ? '_' : c;
    } else {
      name += kAccented[rng.Below(4)];
    }
  }
  if (isFile && rng.Chance(0.7)) name += kExtensions[rng.Below(std::size(kExtensions))];
  return name;
}

// A name not yet taken in its folder, letter case ignored (the scan's text
// order ranks names that differ only in case as equal).
std::string MakeUniqueName(Rng& rng, bool isFile, std::unordered_set<std::string>& taken) {
  for (;;) {
    std::string name = MakeName(rng, isFile);
    if (name == "." || name == "..") continue;
    if (taken.insert(Lower(name)).second) return name;
  }
}

std::vector<PlannedFolder> PlanTree(const Params& p) {
  Rng rng(p.seed);
  std::vector<PlannedFolder> folders;
  folders.reserve(p.folders);
  folders.push_back({"", 0, {}});
  std::vector<std::unordered_set<std::string>> taken(1);
  taken.reserve(p.folders);
  std::vector<size_t> parents{0};  // folders that may still get a subfolder

  for (std::uint64_t i = 1; i < p.folders; ++i) {
    const size_t parent = parents[rng.Below(parents.size())];
    const std::string name = MakeUniqueName(rng, false, taken[parent]);
    PlannedFolder f;
    f.depth = folders[parent].depth + 1;
    f.path = folders[parent].path.empty() ? name : folders[parent].path + "/" + name;
    folders.push_back(std::move(f));
    taken.emplace_back();
    if (folders.back().depth < kMaxDepth) parents.push_back(folders.size() - 1);
  }

  // Files per folder: heavy-tailed, a few folders hold thousands, some none.
  std::vector<double> weight(folders.size());
  double total = 0;
  for (double& w : weight) {
    w = rng.Chance(0.08) ? 0.0 : std::exp(1.3 * rng.Gauss());
    total += w;
  }
  std::vector<std::uint64_t> count(folders.size());
  std::uint64_t assigned = 0;
  for (size_t i = 0; i < folders.size(); ++i) {
    count[i] = static_cast<std::uint64_t>(static_cast<double>(p.files) * weight[i] / total);
    assigned += count[i];
  }
  while (assigned < p.files) {
    const size_t i = rng.Below(folders.size());
    if (weight[i] > 0) {
      ++count[i];
      ++assigned;
    }
  }

  // Modified times as packages leave them: a pool of install times, most
  // files of a folder sharing its folder's time.
  std::vector<std::int64_t> pool(5000);
  for (std::int64_t& t : pool) t = 1546300800 + static_cast<std::int64_t>(rng.Below(6ull * 365 * 86400));
  for (size_t i = 0; i < folders.size(); ++i) {
    const std::int64_t base = pool[rng.Below(pool.size())];
    folders[i].files.reserve(count[i]);
    for (std::uint64_t k = 0; k < count[i]; ++k) {
      PlannedFile f;
      f.name = MakeUniqueName(rng, true, taken[i]);
      f.size = rng.Chance(0.35) ? static_cast<std::int64_t>(std::exp(4.0 + 2.5 * std::abs(rng.Gauss()))) : 0;
      f.mtime = rng.Chance(0.8) ? base : pool[rng.Below(pool.size())];
      folders[i].files.push_back(std::move(f));
    }
  }
  if (p.spreadTimes) {
    // A generator of their own, so names and sizes stay those of the default tree.
    constexpr std::int64_t kFirst = 1419000000;       // 2014-12-19
    constexpr std::uint64_t kSpan = 3652ull * 86400;  // ten years, ending before the mutation's time
    Rng times(p.seed ^ 0x5EED5EED5EED5EEDull);
    for (PlannedFolder& folder : folders) {
      for (PlannedFile& f : folder.files) f.mtime = kFirst + static_cast<std::int64_t>(times.Below(kSpan));
    }
  }
  return folders;
}

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "quarro-bench-tree: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

std::string Join(const std::string& root, const std::string& rel) { return rel.empty() ? root : root + "/" + rel; }

// Creates (or resets) one file with its planned size and modified time.
void PutFile(int dirFd, const std::string& where, const PlannedFile& f) {
  const int fd = ::openat(dirFd, f.name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) Die("create " + where + "/" + f.name);
  if (::ftruncate(fd, f.size) != 0) Die("size " + where + "/" + f.name);
  const timespec times[2] = {{f.mtime, 0}, {f.mtime, 0}};
  if (::futimens(fd, times) != 0) Die("time " + where + "/" + f.name);
  ::close(fd);
}

int OpenFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Die("open " + path);
  return fd;
}

void Make(const std::string& root, const Params& p, unsigned jobs) {
  const auto t0 = std::chrono::steady_clock::now();
  const std::vector<PlannedFolder> folders = PlanTree(p);
  const auto t1 = std::chrono::steady_clock::now();

  if (::mkdir(root.c_str(), 0755) != 0) Die("mkdir " + root + " (it must not exist yet)");
  for (size_t i = 1; i < folders.size(); ++i) {
    const std::string path = Join(root, folders[i].path);
    if (::mkdir(path.c_str(), 0755) != 0) Die("mkdir " + path);
  }
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i = next++; i < folders.size(); i = next++) {
      if (folders[i].files.empty()) continue;
      const std::string path = Join(root, folders[i].path);
      const int dirFd = OpenFolder(path);
      for (const PlannedFile& f : folders[i].files) PutFile(dirFd, path, f);
      ::close(dirFd);
    }
  };
  std::vector<std::thread> threads;
  for (unsigned j = 1; j < jobs; ++j) threads.emplace_back(worker);
  worker();
  for (std::thread& t : threads) t.join();
  const auto t2 = std::chrono::steady_clock::now();

  std::ofstream params(root + ".params");
  params << p.files << ' ' << p.folders << ' ' << p.seed << (p.spreadTimes ? " spread-times" : "") << '\n';
  if (!params) Die("write " + root + ".params");

  const auto secs = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
  std::printf("tree %s: %zu folders, %llu files; planned in %.2f s, written in %.2f s\n", root.c_str(), folders.size(),
              static_cast<unsigned long long>(p.files), secs(t0, t1), secs(t1, t2));
}

struct Mutation {
  struct Pick {
    size_t folder;
    size_t file;
  };
  std::vector<Pick> deletes, resizes;
  std::vector<std::int64_t> newSizes;
  std::vector<std::pair<size_t, PlannedFile>> adds;
};

Mutation PlanMutation(const std::vector<PlannedFolder>& folders, double percent, std::uint64_t seed) {
  std::vector<Mutation::Pick> all;
  for (size_t i = 0; i < folders.size(); ++i) {
    for (size_t k = 0; k < folders[i].files.size(); ++k) all.push_back({i, k});
  }
  Rng rng(seed);
  const size_t changes = static_cast<size_t>(static_cast<double>(all.size()) * percent / 100.0);
  const size_t third = changes / 3;
  // A partial shuffle picks distinct files for deleting and resizing.
  const size_t picks = std::min(all.size(), 2 * third);
  for (size_t i = 0; i < picks; ++i) std::swap(all[i], all[i + rng.Below(all.size() - i)]);

  Mutation m;
  m.deletes.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(picks / 2));
  m.resizes.assign(all.begin() + static_cast<std::ptrdiff_t>(picks / 2),
                   all.begin() + static_cast<std::ptrdiff_t>(picks));
  for (const Mutation::Pick& r : m.resizes) {
    const std::int64_t old = folders[r.folder].files[r.file].size;
    m.newSizes.push_back(old == 0 ? 1 + static_cast<std::int64_t>(rng.Below(65536))
                                  : (rng.Chance(0.5) ? old * 2 + 1 : old / 2));
  }
  std::vector<std::unordered_set<std::string>> taken(folders.size());
  const size_t addCount = changes - 2 * third;
  for (size_t a = 0; a < addCount; ++a) {
    const size_t folder = all[rng.Below(all.size())].folder;  // where files are, more are added
    if (taken[folder].empty()) {
      for (const PlannedFile& f : folders[folder].files) taken[folder].insert(Lower(f.name));
    }
    PlannedFile f;
    f.name = MakeUniqueName(rng, true, taken[folder]);
    f.size = rng.Chance(0.5) ? static_cast<std::int64_t>(rng.Below(1 << 20)) : 0;
    f.mtime = kMutationTime;
    m.adds.emplace_back(folder, std::move(f));
  }
  return m;
}

Params ReadParams(const std::string& root) {
  Params p;
  std::ifstream in(root + ".params");
  if (!(in >> p.files >> p.folders >> p.seed)) {
    std::fprintf(stderr, "quarro-bench-tree: no %s.params: make the tree first\n", root.c_str());
    std::exit(1);
  }
  std::string shape;
  p.spreadTimes = in >> shape && shape == "spread-times";
  return p;
}

void Mutate(const std::string& root, double percent, std::uint64_t seed, bool takeBack) {
  const std::vector<PlannedFolder> folders = PlanTree(ReadParams(root));
  const Mutation m = PlanMutation(folders, percent, seed);

  auto withFolder = [&](size_t folder, auto&& step) {
    const std::string path = Join(root, folders[folder].path);
    const int dirFd = OpenFolder(path);
    step(dirFd, path);
    ::close(dirFd);
  };
  for (const Mutation::Pick& d : m.deletes) {
    const PlannedFile& f = folders[d.folder].files[d.file];
    withFolder(d.folder, [&](int dirFd, const std::string& path) {
      if (takeBack) {
        PutFile(dirFd, path, f);
      } else if (::unlinkat(dirFd, f.name.c_str(), 0) != 0 && errno != ENOENT) {
        Die("delete " + path + "/" + f.name);
      }
    });
  }
  for (size_t i = 0; i < m.resizes.size(); ++i) {
    const Mutation::Pick& r = m.resizes[i];
    PlannedFile f = folders[r.folder].files[r.file];
    if (!takeBack) {
      f.size = m.newSizes[i];
      f.mtime = kMutationTime;
    }
    withFolder(r.folder, [&](int dirFd, const std::string& path) { PutFile(dirFd, path, f); });
  }
  for (const auto& [folder, f] : m.adds) {
    withFolder(folder, [&](int dirFd, const std::string& path) {
      if (!takeBack) {
        PutFile(dirFd, path, f);
      } else if (::unlinkat(dirFd, f.name.c_str(), 0) != 0 && errno != ENOENT) {
        Die("delete " + path + "/" + f.name);
      }
    });
  }
  std::printf("%s %s: %zu deleted, %zu resized, %zu added\n", takeBack ? "reverted" : "mutated", root.c_str(),
              m.deletes.size(), m.resizes.size(), m.adds.size());
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: quarro-bench-tree make DIR [--files N] [--folders F] [--seed S] [--jobs J] [--spread-times]\n"
               "       quarro-bench-tree mutate|revert DIR [--percent P] [--mutation-seed M]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) Usage();
  const std::string command = argv[1];
  std::string root = argv[2];
  while (root.size() > 1 && root.back() == '/') root.pop_back();

  Params p;
  unsigned jobs = 2;
  double percent = 1.0;
  std::uint64_t mutationSeed = 7;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--spread-times") {
      p.spreadTimes = true;
      continue;
    }
    if (i + 1 >= argc) Usage();
    const char* v = argv[++i];
    if (a == "--files") p.files = std::strtoull(v, nullptr, 10);
    else if (a == "--folders") p.folders = std::max<std::uint64_t>(1, std::strtoull(v, nullptr, 10));
    else if (a == "--seed") p.seed = std::strtoull(v, nullptr, 10);
    else if (a == "--jobs") jobs = std::max(1u, static_cast<unsigned>(std::strtoul(v, nullptr, 10)));
    else if (a == "--percent") percent = std::strtod(v, nullptr);
    else if (a == "--mutation-seed") mutationSeed = std::strtoull(v, nullptr, 10);
    else Usage();
  }

  if (command == "make") Make(root, p, jobs);
  else if (command == "mutate") Mutate(root, percent, mutationSeed, false);
  else if (command == "revert") Mutate(root, percent, mutationSeed, true);
  else Usage();
  return 0;
}
