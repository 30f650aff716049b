#include "tree/treemap.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/snapshot_record.h"
#include "platform/api/error.h"

namespace quarro {
namespace {

constexpr char kSeparator = '\\';

bool NameBefore(std::string_view a, std::string_view b) { return a < b; }

}  // namespace

TreeMap::TreeMap() { folders_.emplace_back(); }

ListedName TreeMap::Keep(std::string_view name) {
  // The store's places reach some 4 GB of names, far beyond any drive's snapshot.
  nameBytes_ += name.size() + 1;
  if (nameBytes_ > (std::size_t{1} << 32) - NameStore::kLargestBlock) {
    throw SystemError(std::errc::file_too_large, "The snapshot names more files than the map can hold");
  }
  return names_.Keep(name);
}

namespace {

std::uint64_t ChildHash(std::uint32_t parent, std::string_view name) {
  std::uint64_t h = 14695981039346656037ull ^ (std::uint64_t{parent} * 0x9E3779B97F4A7C15ull);
  for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h ^ (h >> 29);
}

}  // namespace

std::uint32_t TreeMap::ChildNamed(std::uint32_t parent, std::string_view name) const {
  if (childIndex_.empty()) return kNone;
  const std::size_t mask = childIndex_.size() - 1;
  for (std::size_t at = ChildHash(parent, name) & mask;; at = (at + 1) & mask) {
    const std::uint32_t slot = childIndex_[at];
    if (slot == 0) return kNone;
    const Folder& f = folders_[slot - 1];
    if (f.parent == parent && Name(f) == name) return slot - 1;
  }
}

void TreeMap::IndexChild(std::uint32_t folder) {
  const auto place = [this](std::uint32_t f) {
    const std::size_t mask = childIndex_.size() - 1;
    std::size_t at = ChildHash(folders_[f].parent, Name(folders_[f])) & mask;
    while (childIndex_[at] != 0) at = (at + 1) & mask;
    childIndex_[at] = f + 1;
  };
  if (2 * folders_.size() > childIndex_.size()) {
    // Room for twice as many, every folder placed anew.
    std::size_t size = 64;
    while (size < 4 * folders_.size()) size *= 2;
    childIndex_.assign(size, 0);
    for (std::uint32_t f = 1; f < folder; ++f) place(f);
  }
  place(folder);
}

// The folder of a folder text, made with its parents where the map has none
// yet. The text before the first backslash names the drive, which is the
// root; empty names between backslashes are passed over. Records come
// folder by folder in the walk's order, so a text mostly shares all but its
// last names with the one before it, and only those are looked up.
std::uint32_t TreeMap::FolderOf(std::string_view text) {
  const std::size_t first = text.find(kSeparator);
  if (folders_.size() == 1 && nameBytes_ == 0) folders_[0].name = Keep(text.substr(0, first));
  const std::size_t common = static_cast<std::size_t>(
      std::mismatch(text.begin(), text.end(), lastText_.begin(), lastText_.end()).first - text.begin());
  while (!lastPath_.empty() && lastPath_.back().first > common) lastPath_.pop_back();
  if (lastPath_.empty()) {
    if (first == std::string_view::npos) {
      lastText_.assign(text);
      return Root();
    }
    lastPath_.emplace_back(first + 1, Root());
  }
  auto [from, folder] = lastPath_.back();
  while (from < text.size()) {
    const std::size_t next = text.find(kSeparator, from);
    const std::string_view name = text.substr(from,
                                              next == std::string_view::npos ? std::string_view::npos : next - from);
    if (!name.empty()) {
      std::uint32_t child = ChildNamed(folder, name);
      if (child == kNone) {
        child = static_cast<std::uint32_t>(folders_.size());
        Folder made;
        made.parent = folder;
        made.name = Keep(name);
        folders_.push_back(made);
        IndexChild(child);
      }
      folder = child;
    }
    if (next == std::string_view::npos) break;
    from = next + 1;
    lastPath_.emplace_back(from, folder);
  }
  lastText_.assign(text);
  return folder;
}

void TreeMap::Reserve(std::size_t records) {
  files_.reserve(records);
  fileFolder_.reserve(records);
}

void TreeMap::Add(std::string_view folder, std::string_view name, std::int64_t size) {
  if (folder != lastText_ || lastFolder_ == kNone) {
    const std::uint32_t found = FolderOf(folder);
    // Records of a folder that come again after another folder's: its files
    // are gathered once all are read.
    if (found != lastFolder_ && folders_[found].fileCount > 0) regroup_ = true;
    lastFolder_ = found;
  }
  Folder& f = folders_[lastFolder_];
  if (f.fileCount == 0) f.firstFile = static_cast<std::uint32_t>(files_.size());
  ++f.fileCount;
  f.ownBytes = AddBytes(f.ownBytes, std::max<std::int64_t>(size, 0));
  files_.push_back(File{std::max<std::int64_t>(size, 0), Keep(name)});
  fileFolder_.push_back(lastFolder_);
}

void TreeMap::GroupFiles() {
  // A stable counting sort by folder.
  std::vector<std::uint32_t> start(folders_.size() + 1, 0);
  for (const std::uint32_t f : fileFolder_) ++start[f + 1];
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<File> grouped(files_.size());
  std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < files_.size(); ++i) grouped[next[fileFolder_[i]]++] = files_[i];
  files_.swap(grouped);
  for (std::size_t f = 0; f < folders_.size(); ++f) folders_[f].firstFile = start[f];
}

void TreeMap::Finish(const FolderTotals* totals) {
  if (regroup_) GroupFiles();
  std::vector<std::uint32_t>().swap(fileFolder_);
  lastText_.clear();
  lastPath_.clear();
  lastFolder_ = kNone;

  // Each folder's files the largest first; ties by name, so that the map
  // is the same every time.
  for (const Folder& f : folders_) {
    std::sort(files_.begin() + f.firstFile, files_.begin() + f.firstFile + f.fileCount,
              [this](const File& a, const File& b) {
                return a.size != b.size ? a.size > b.size : NameBefore(Name(a), Name(b));
              });
  }
  // Each folder's subfolders in one run of subfolders_.
  std::vector<std::uint32_t> count(folders_.size() + 1, 0);
  for (std::size_t f = 1; f < folders_.size(); ++f) ++count[folders_[f].parent + 1];
  for (std::size_t i = 1; i < count.size(); ++i) count[i] += count[i - 1];
  subfolders_.assign(folders_.size() - 1, 0);
  for (std::size_t f = 0; f < folders_.size(); ++f) {
    folders_[f].firstSub = count[f];
    folders_[f].subCount = 0;
  }
  for (std::size_t f = 1; f < folders_.size(); ++f) {
    Folder& parent = folders_[folders_[f].parent];
    subfolders_[parent.firstSub + parent.subCount++] = static_cast<std::uint32_t>(f);
  }
  Weigh(totals);
}

std::vector<std::optional<std::int64_t>> TreeMap::Figures(const FolderTotals& totals) const {
  std::vector<std::optional<std::int64_t>> figures(folders_.size());
  // Each folder's text made once, on the way down from the root: a folder's
  // text is its parent's and its name, which the parent's folders after it
  // never shorten.
  std::string text;
  std::vector<std::pair<std::uint32_t, std::size_t>> pending{{Root(), 0}};  // a folder, its parent's text's length
  while (!pending.empty()) {
    const auto [folder, length] = pending.back();
    pending.pop_back();
    text.resize(length);
    text.append(Name(folders_[folder]));
    text += kSeparator;
    figures[folder] = totals.Bytes(text);
    for (const std::uint32_t sub : Subfolders(folders_[folder])) pending.emplace_back(sub, text.size());
  }
  return figures;
}

void TreeMap::Weigh(const FolderTotals* totals) {
  const bool whole = totals != nullptr && totals->Cover() == FolderTotals::Covers::WithSubfolders;
  const std::vector<std::optional<std::int64_t>> figures = totals != nullptr ? Figures(*totals)
                                                                             : std::vector<std::optional<std::int64_t>>(
                                                                                   folders_.size());
  std::vector<std::int64_t> below(folders_.size(), 0);  // the subfolders' weights
  // A folder is made after its parent, so from the last to the first every
  // folder's subfolders are weighed before it.
  for (std::size_t i = folders_.size(); i-- > 0;) {
    Folder& f = folders_[i];
    const std::optional<std::int64_t>& figure = figures[i];
    if (!figure) {
      f.ownWeight = f.ownBytes;
      f.weight = AddBytes(f.ownWeight, below[i]);
    } else if (whole) {
      f.weight = std::max({*figure, below[i], std::int64_t{0}});
      f.ownWeight = f.weight - below[i];
    } else {
      f.ownWeight = std::max<std::int64_t>(*figure, 0);
      f.weight = AddBytes(f.ownWeight, below[i]);
    }
    if (f.parent != kNone) below[f.parent] = AddBytes(below[f.parent], f.weight);
  }
  for (const Folder& f : folders_) {
    std::sort(subfolders_.begin() + f.firstSub, subfolders_.begin() + f.firstSub + f.subCount,
              [this](std::uint32_t a, std::uint32_t b) {
                const Folder& x = folders_[a];
                const Folder& y = folders_[b];
                return x.weight != y.weight ? x.weight > y.weight : NameBefore(Name(x), Name(y));
              });
  }
}

double TreeMap::FileWeight(const Folder& folder, const File& file) const {
  if (folder.ownBytes <= 0) return 0;
  if (folder.ownWeight == folder.ownBytes) return static_cast<double>(file.size);
  return static_cast<double>(file.size) *
         (static_cast<double>(folder.ownWeight) / static_cast<double>(folder.ownBytes));
}

std::string TreeMap::FolderText(std::uint32_t folder) const {
  const std::vector<std::uint32_t> path = PathTo(folder);
  std::string text;
  for (const std::uint32_t f : path) {
    text.append(Name(folders_[f]));
    text += kSeparator;
  }
  return text;
}

std::uint32_t TreeMap::NearestFolder(std::string_view text) const {
  std::size_t at = text.find(kSeparator);
  std::uint32_t folder = Root();
  while (at != std::string_view::npos && at + 1 < text.size()) {
    const std::size_t next = text.find(kSeparator, at + 1);
    const std::string_view name = text.substr(at + 1,
                                              next == std::string_view::npos ? std::string_view::npos : next - at - 1);
    at = next;
    if (name.empty()) continue;
    const std::uint32_t child = ChildNamed(folder, name);
    if (child == kNone) return folder;
    folder = child;
  }
  return folder;
}

std::uint32_t TreeMap::FindFolder(std::string_view text) const {
  const std::uint32_t folder = NearestFolder(text);
  return FolderText(folder) == text ? folder : kNone;
}

std::uint32_t TreeMap::TopFolderOf(std::uint32_t folder) const {
  if (folder == Root()) return kNone;
  while (folders_[folder].parent != Root()) folder = folders_[folder].parent;
  return folder;
}

std::vector<std::uint32_t> TreeMap::PathTo(std::uint32_t folder) const {
  std::vector<std::uint32_t> path;
  for (std::uint32_t f = folder; f != kNone; f = folders_[f].parent) path.push_back(f);
  std::reverse(path.begin(), path.end());
  return path;
}

std::size_t TreeMap::MemoryBytes() const {
  return folders_.size() * sizeof(Folder) + files_.size() * sizeof(File) +
         (subfolders_.size() + childIndex_.size()) * sizeof(std::uint32_t) + nameBytes_;
}

std::string MapProgressText(std::int64_t figure) { return "Building Map: " + std::to_string(figure) + " Files So Far"; }

TreeRead LoadMap(TextReader& snapshot, TreeReadHost& host, TreeMap& map, const FolderTotals* totals) {
  // No record is shorter than this: room for as many as the file could
  // hold, so the arrays are never copied as they grow. Room that is never
  // used is never given memory by the system.
  constexpr std::uint64_t kShortestRecord = 36;
  constexpr std::uint64_t kMostReserved = std::uint64_t{1} << 28;
  map.Reserve(static_cast<std::size_t>(std::min(snapshot.SizeHint() / kShortestRecord, kMostReserved)));
  TreeRead read;
  SnapshotRecord record;
  int sincePause = 0;
  std::int64_t figure = 0;
  while (!snapshot.AtEnd()) {
    if (read.records > 0 && ++sincePause == kRecordsPerPause) {
      figure += kRecordsPerPause;
      host.LetEventsRun();
      sincePause = 0;
      host.SetStatus(MapProgressText(figure));
    }
    if (host.CancelRequested()) {
      read.end = TreeReadEnd::Cancelled;
      return read;
    }
    if (ReadRecord(snapshot, record) != RecordRead::Ok) {
      read.end = TreeReadEnd::Damaged;
      break;
    }
    ++read.records;
    map.Add(record.dir, record.name, record.size);
  }
  map.Finish(totals);
  return read;
}

}  // namespace quarro
