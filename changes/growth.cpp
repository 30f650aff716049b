/*
 * Sums changes into a tree of folders kept as a flat vector, where nodes refer to each other by
 * index and node 0 is the root. A change reaches one of the Add overloads, which turns it into a
 * set of figures; AddFigures then finds or makes the folder's node and adds the figures there and
 * at each parent up to the root. Whole runs come in through ReadTrustedRun, which reads a run's
 * summary before its changes and records the reason when it turns the run away. The rest words
 * those reasons, orders subfolders for display and parses the start of a period.
 */
#include "changes/growth.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine/snapshot_record.h"
#include "platform/api/error.h"
#include "platform/date_time_pattern.h"

namespace quarro {

std::int64_t GrowthFigures::Magnitude() const {
  const std::int64_t net = NetBytes();
  // The smallest 64-bit value has no positive counterpart, so negating it would overflow; it gives
  // the largest value instead.
  return net == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
                                                         : (net < 0 ? -net : net);
}

// The root exists from the start, so Root() is valid on an empty tree; its name comes with the
// first folder added.
GrowthTree::GrowthTree(GrowthMeasure measure) : measure_(measure) { nodes_.push_back(Node{}); }

int GrowthTree::Find(std::string_view folder) const {
  const auto it = byFolder_.find(std::string(folder));
  return it == byFolder_.end() ? -1 : it->second;
}

int GrowthTree::FolderNode(std::string_view folder) {
  // Changes come folder by folder: the last folder is the likely one.
  if (folder == lastFolder_ && !lastFolder_.empty()) return lastNode_;
  int node = Find(folder);
  if (node < 0) {
    // Each name of "c:\usr\lib\" below the root, made as needed.
    std::string_view rest = folder;
    if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
    const std::size_t firstSeparator = rest.find('\\');
    const std::string_view drive = rest.substr(0, firstSeparator);
    if (nodes_.front().name.empty()) {
      nodes_.front().name = drive;
      nodes_.front().folder = std::string(drive) + '\\';
    }
    node = 0;
    std::size_t at = firstSeparator == std::string_view::npos ? rest.size() : firstSeparator + 1;
    while (at < rest.size()) {
      const std::size_t end = std::min(rest.find('\\', at), rest.size());
      const std::string prefix(folder.substr(0, end + 1));
      int child = Find(prefix);
      if (child < 0) {
        child = static_cast<int>(nodes_.size());
        Node made;
        made.name = std::string(rest.substr(at, end - at));
        made.folder = prefix;
        if (made.folder.back() != '\\') made.folder += '\\';
        made.parent = node;
        made.depth = nodes_[static_cast<std::size_t>(node)].depth + 1;
        nodes_.push_back(std::move(made));
        // The parent is looked up by index again because push_back may have moved the nodes; a
        // reference taken before it could dangle.
        nodes_[static_cast<std::size_t>(node)].children.push_back(child);
        byFolder_.emplace(nodes_.back().folder, child);
      }
      node = child;
      at = end + 1;
    }
    // The loop never registers the root: for "c:\" it does not run, and this entry maps that text
    // to node 0. Where the loop has already entered the folder, emplace changes nothing.
    byFolder_.emplace(std::string(folder), node);
  }
  lastFolder_.assign(folder);
  lastNode_ = node;
  return node;
}

namespace {

// Puts a signed change on one side only: -4096 becomes 4096 shrunk bytes, and 0 leaves both
// figures at 0.
void AddNet(GrowthFigures& figures, std::int64_t net) {
  if (net > 0) figures.grewBytes = net;
  if (net < 0) figures.shrankBytes = -net;
}

}  // namespace

void GrowthTree::Add(const DiskChange& change) {
  if (measure_ != GrowthMeasure::Disk) return;
  GrowthFigures delta;
  AddNet(delta, change.NetBytes());
  AddFigures(change.folder, delta);
}

void GrowthTree::Add(const ChangeRecord& change) {
  if (change.kind == ChangeKind::Moved) {
    // The bytes leave the old folder and arrive in the new one, as its
    // Deleted and Added lines in the report say. On the disk the folders'
    // own lines hold the move already.
    const bool sizes = measure_ == GrowthMeasure::Sizes;
    // A file of 100 bytes that moves and is 120 afterwards takes 100 from the old folder and
    // brings 120 to the new one. A folder above both gets both entries: 20 bytes net, and no net
    // change in files.
    AddFigures(change.oldFolder, GrowthFigures{.shrankBytes = sizes ? change.oldSize : 0, .filesDeleted = 1});
    AddFigures(change.folder, GrowthFigures{.grewBytes = sizes ? change.newSize : 0, .filesAdded = 1});
    return;
  }
  GrowthFigures delta;
  if (measure_ == GrowthMeasure::Sizes) AddNet(delta, change.NetBytes());
  switch (change.kind) {
    case ChangeKind::Added: delta.filesAdded = 1; break;
    case ChangeKind::Deleted: delta.filesDeleted = 1; break;
    case ChangeKind::Grew:
    case ChangeKind::Shrunk:
    case ChangeKind::Retimed: delta.filesChanged = 1; break;
    case ChangeKind::Moved: break;  // above
  }
  AddFigures(change.folder, delta);
}

void GrowthTree::AddFigures(std::string_view folder, const GrowthFigures& figures) {
  // The root's parent is -1, which ends the climb once the root has its share.
  for (int node = FolderNode(folder); node >= 0; node = nodes_[static_cast<std::size_t>(node)].parent) {
    GrowthFigures& f = nodes_[static_cast<std::size_t>(node)].figures;
    f.grewBytes = AddBytes(f.grewBytes, figures.grewBytes);
    f.shrankBytes = AddBytes(f.shrankBytes, figures.shrankBytes);
    f.filesAdded += figures.filesAdded;
    f.filesDeleted += figures.filesDeleted;
    f.filesChanged += figures.filesChanged;
  }
}

std::optional<RunSummary> GrowthTree::AddFile(const ChangesSource& file) {
  const auto addChange = [this](const ChangeRecord& change) { Add(change); };
  if (measure_ == GrowthMeasure::Sizes) return ReadChangeSizes(file, addChange);
  return ReadChangeSizes(file, addChange, [this](const DiskChange& change) { Add(change); });
}

std::optional<RunSummary> AddRun(GrowthTree& tree, const ChangesSource& file, LeftOutRuns& leftOut) {
  // The summary AddFile returns is dropped, as ReadTrustedRun returns the one it read beforehand.
  return ReadTrustedRun(
      file, leftOut, [&tree, &file] { tree.AddFile(file); }, tree.Measure());
}

std::optional<RunSummary> ReadTrustedRun(const ChangesSource& file, LeftOutRuns& leftOut,
                                         const std::function<void()>& read, GrowthMeasure measure) {
  try {
    // The summary first, from the file's end: a run left out is never added
    // in part.
    std::optional<RunSummary> summary = ReadSummary(file);
    if (!summary) {
      leftOut.unreadable.push_back("cannot read the changes file " + file.path +
                                   ": it has no summary (cut short, or not a changes file)");
      return std::nullopt;
    }
    // The checks run in this order and each returns, so a damaged run that also lacks disk figures
    // counts once, as damaged.
    if (summary->baselineDamagedAt) {
      ++leftOut.damaged;
      return std::nullopt;
    }
    if (measure == GrowthMeasure::Disk && !summary->diskFigures) {
      ++leftOut.withoutDisk;
      return std::nullopt;
    }
    read();
    // Only a run whose `read` came back without throwing gets its summary returned.
    return summary;
  } catch (const SystemError& e) {
    leftOut.unreadable.push_back(e.Description());
    return std::nullopt;
  }
}

std::string DamagedLeftOutText(std::size_t damaged) {
  if (damaged == 0) return {};
  if (damaged == 1) return "1 run left out: its old snapshot was damaged";
  return std::to_string(damaged) + " runs left out: their old snapshots were damaged";
}

std::string WithoutDiskLeftOutText(std::size_t runs) {
  if (runs == 0) return {};
  if (runs == 1) return "1 run left out: it has no on-disk figures";
  return std::to_string(runs) + " runs left out: they have no on-disk figures";
}

// Unreadable files are not covered here: their texts stay in `leftOut.unreadable`.
std::vector<std::string> LeftOutTexts(const LeftOutRuns& leftOut) {
  std::vector<std::string> texts;
  // `text` is a copy because the elements of an initializer list are const and could not be moved
  // from.
  for (std::string text : {DamagedLeftOutText(leftOut.damaged), WithoutDiskLeftOutText(leftOut.withoutDisk)}) {
    if (!text.empty()) texts.push_back(std::move(text));
  }
  return texts;
}

// Sorts a copy of the indices, so the tree keeps its children in the order they were made. A
// folder with a net change of -500 comes before one with +300.
std::vector<int> GrowthTree::SortedChildren(int node) const {
  std::vector<int> children = nodes_[static_cast<std::size_t>(node)].children;
  std::sort(children.begin(), children.end(), [this](int a, int b) {
    const Node& na = nodes_[static_cast<std::size_t>(a)];
    const Node& nb = nodes_[static_cast<std::size_t>(b)];
    const std::int64_t ma = na.figures.Magnitude();
    const std::int64_t mb = nb.figures.Magnitude();
    if (ma != mb) return ma > mb;
    return na.name < nb.name;
  });
  return children;
}

std::optional<std::int64_t> ParseSince(std::string_view text, std::int64_t now) {
  if (text.size() >= 2) {
    const char unit = text.back();
    const std::string_view count = text.substr(0, text.size() - 1);
    std::int64_t seconds = unit == 'd' ? 86400 : unit == 'h' ? 3600 : unit == 'w' ? 7 * 86400 : 0;
    // Six digits at most keep the product far inside 64 bits: 999999 weeks are 604799395200
    // seconds. The size check above leaves at least one digit for stoll. "7d" gives `now` less
    // 604800.
    if (seconds != 0 && count.size() <= 6 &&
        std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return now - std::stoll(std::string(count)) * seconds;
    }
  }
  // The length picks the form: "2026-12-01" has 10 characters and "2026-12-01T10:00:00" has 19.
  // Other lengths go to ReadIsoTime unchanged.
  if (text.size() == 10 || text.size() == 19) {
    // A date alone is the start of that day where the user is, and a time
    // that names no zone is that time there: read as UTC, then taken as
    // local.
    const std::optional<std::int64_t> utc = ReadIsoTime(text.size() == 10 ? std::string(text)
                                                                          : std::string(text) + "Z");
    if (!utc) return std::nullopt;
    return FromLocalTime(ToUtcTime(*utc));
  }
  return ReadIsoTime(text);
}

}  // namespace quarro
