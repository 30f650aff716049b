#include "bench/disk_snapshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <unordered_set>
#include <vector>

#include "engine/snapshot_record.h"
#include "engine/text_file.h"
#include "platform/fixed_us_settings.h"

using namespace quarro;

namespace {

constexpr int kMaxDepth = 12;

// The top-level folders of a Debian system with its users' files, and the
// share of the folders below each.
struct TopFolder {
  const char* name;
  double share;
};
constexpr TopFolder kTopFolders[kTopFolderCount] = {
    {"usr", 0.52},  {"home", 0.28}, {"var", 0.09},   {"opt", 0.05},    {"etc", 0.03},
    {"root", 0.01}, {"srv", 0.01},  {"boot", 0.004}, {"media", 0.003}, {"tmp", 0.003},
};

struct PlannedFolder {
  std::string text;  // as the snapshot writes it: "c:\usr\share\doc\"
  int depth = 0;
  std::int64_t files = 0;
  std::vector<int> subfolders;
};

std::string RandomName(std::mt19937_64& rng, int least, int most) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789-_.";
  std::uniform_int_distribution<int> length(least, most);
  std::uniform_int_distribution<int> letter(0, sizeof kLetters - 2);
  std::uniform_int_distribution<int> plain(0, 25);
  std::string name(static_cast<std::size_t>(length(rng)), 'a');
  for (char& c : name) c = kLetters[letter(rng)];
  name.front() = static_cast<char>('a' + plain(rng));  // no name starts or ends with a dot
  name.back() = static_cast<char>('a' + plain(rng));
  return name;
}

// The folders, [0] the root: the top-level ones, then each further one below
// a folder of its top-level folder's part, chosen the more often the more
// subfolders it has already (as /usr/share/doc or a source tree gather
// thousands), down to kMaxDepth levels; files spread over them
// heavy-tailed, some folders none.
std::vector<PlannedFolder> PlanFolders(std::int64_t records, int folderCount, std::mt19937_64& rng) {
  std::vector<PlannedFolder> folders(1);
  folders[0].text = "c:\\";
  // Per top-level folder, its folders that may get a subfolder: each once,
  // and once more for every subfolder it has.
  std::vector<std::vector<int>> parts;
  std::vector<double> shares;
  for (const TopFolder& top : kTopFolders) {
    folders[0].subfolders.push_back(static_cast<int>(folders.size()));
    folders.push_back({"c:\\" + std::string(top.name) + "\\", 1, 0, {}});
    parts.push_back({static_cast<int>(folders.size()) - 1});
    shares.push_back(top.share);
  }
  std::discrete_distribution<int> part(shares.begin(), shares.end());
  std::unordered_set<std::string> taken;
  while (static_cast<int>(folders.size()) < folderCount) {
    std::vector<int>& candidates = parts[static_cast<std::size_t>(part(rng))];
    std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
    const int parent = candidates[pick(rng)];
    PlannedFolder f;
    f.text = folders[static_cast<std::size_t>(parent)].text + RandomName(rng, 2, 18) + "\\";
    if (!taken.insert(f.text).second) continue;
    f.depth = folders[static_cast<std::size_t>(parent)].depth + 1;
    const int index = static_cast<int>(folders.size());
    folders[static_cast<std::size_t>(parent)].subfolders.push_back(index);
    if (f.depth < kMaxDepth) candidates.push_back(index);
    candidates.push_back(parent);
    folders.push_back(std::move(f));
  }

  // Files per folder: one folder in eight holds none, the others a count
  // drawn log-normally (a few hold thousands), scaled to the record count.
  std::lognormal_distribution<double> weight(0.0, 1.4);
  std::bernoulli_distribution empty(0.125);
  std::vector<double> w(folders.size());
  double total = 0;
  for (double& x : w) total += x = empty(rng) ? 0.0 : weight(rng);
  std::int64_t assigned = 0;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    assigned += folders[i].files = static_cast<std::int64_t>(w[i] / total * static_cast<double>(records));
  }
  std::uniform_int_distribution<std::size_t> any(0, folders.size() - 1);
  while (assigned < records) {
    const std::size_t i = any(rng);
    if (w[i] > 0) ++folders[i].files, ++assigned;
  }
  // Subfolders in the walk's order: by name.
  for (PlannedFolder& f : folders) {
    std::sort(f.subfolders.begin(), f.subfolders.end(), [&folders](int a, int b) {
      return folders[static_cast<std::size_t>(a)].text < folders[static_cast<std::size_t>(b)].text;
    });
  }
  return folders;
}

}  // namespace

SnapshotShape WriteDiskSnapshot(const std::string& path, std::int64_t records, int folderCount) {
  std::mt19937_64 rng(20261218);
  std::vector<PlannedFolder> folders = PlanFolders(records, folderCount, rng);

  FixedUsSettings regional;
  std::vector<std::string> stamps;
  stamps.reserve(4000);
  for (int i = 0; i < 4000; ++i)
    stamps.push_back(PadStamp(regional.DateTimeText(1546300800 + std::int64_t{i} * 47309)));
  std::uniform_int_distribution<std::size_t> stamp(0, stamps.size() - 1);
  std::lognormal_distribution<double> size(8.3, 2.2);  // a median of 4 KB, a long tail

  SnapshotShape shape;
  double textLength = 0;
  TextWriter out(path);
  std::vector<std::string> names;
  // Depth first without recursion: (folder, subfolders done).
  std::vector<std::pair<int, bool>> stack{{0, false}};
  while (!stack.empty()) {
    auto& [index, done] = stack.back();
    PlannedFolder& f = folders[static_cast<std::size_t>(index)];
    if (!done) {
      done = true;
      for (const int sub : f.subfolders) stack.emplace_back(sub, false);  // the last name comes out first
      continue;
    }
    names.clear();
    for (std::int64_t n = 0; n < f.files; ++n) names.push_back(RandomName(rng, 3, 24) + ".dat");
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      WriteRecord(out, static_cast<std::int64_t>(size(rng)), stamps[stamp(rng)], f.text, name);
    }
    ++shape.folders;
    if (f.files > 0) {
      ++shape.foldersWithFiles;
      textLength += static_cast<double>(f.text.size());
    }
    shape.records += f.files;
    shape.deepest = std::max(shape.deepest, f.depth);
    stack.pop_back();
  }
  out.Close();
  shape.averageFolderText = textLength / std::max(1, shape.foldersWithFiles);
  return shape;
}

// The floor: the snapshot read once, its lines counted.
int RunFloor(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  std::vector<char> buffer(1 << 20);
  std::int64_t lines = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) return 1;
    if (got == 0) break;
    const char* p = buffer.data();
    const char* end = p + got;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
      ++lines;
      ++p;
    }
  }
  ::close(fd);
  std::printf("lines %lld\n", static_cast<long long>(lines));
  return 0;
}

DiskBenchOptions ParseDiskBenchOptions(int argc, char** argv, const char* program, DiskBenchOptions o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--records") o.records = std::atoll(argv[i + 1]);
    else if (a == "--folders") o.folders = std::atoi(argv[i + 1]);
    else if (a == "--rounds") o.rounds = std::atoi(argv[i + 1]);
    else if (a == "--dir") o.dir = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: %s [--records N] [--folders N] [--rounds N] [--dir DIR]\n", program);
      std::exit(2);
    }
  }
  o.rounds = std::max(o.rounds, 1);
  o.folders = std::max(o.folders, kTopFolderCount + 1);
  return o;
}

bool MakeWorkFolder(DiskBenchOptions& options, const char* name) {
  if (!options.dir.empty()) return false;
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  options.dir = pattern;
  return true;
}
