#include "engine/walk.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/snapshot_record.h"
#include "engine/text_order.h"

namespace quarro {
namespace {

// The folder text of a walked folder: its path with a closing backslash (a
// drive root keeps its one backslash).
std::string FolderText(std::string_view path) {
  std::string text(path);
  if (text.size() > 3) text += '\\';
  return text;
}

// The path of a subfolder as a folder list shows it.
std::string SubfolderPath(std::string_view parentPath, std::string_view name) {
  std::string path = FolderText(parentPath);
  path += name;
  return path;
}

// Marks the names of a sorted listing that differ from a neighbour in letter
// case only (possible on case-sensitive file systems).
void MarkCaseTwins(FolderListing& listing) {
  for (size_t i = 1; i < listing.files.size(); ++i) {
    if (TextEqual(listing.files[i - 1].name, listing.files[i].name)) {
      listing.files[i - 1].caseTwin = listing.files[i].caseTwin = true;
    }
  }
  for (size_t i = 1; i < listing.folders.size(); ++i) {
    if (TextEqual(listing.folders[i - 1].name, listing.folders[i].name)) {
      listing.folders[i - 1].caseTwin = listing.folders[i].caseTwin = true;
    }
  }
}

// Makes the names recordable and sorts them. Names that substitution makes
// the same ("a\"b", "a\nb", "a?b") are put in the order of their original
// bytes, so the walk delivers them in the same sequence on every run,
// whatever order the system lists them in.
template <class Entry>
void SubstituteAndSort(std::vector<Entry>& entries) {
  const auto needs = [](const Entry& e) {
    return std::any_of(e.name.begin(), e.name.end(), [](char c) { return c == '\\' || IsUnrecordable(c); });
  };
  if (std::none_of(entries.begin(), entries.end(), needs)) {
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return ListingLess(a.name, b.name); });
    return;
  }
  std::vector<std::string> originals;
  originals.reserve(entries.size());
  for (Entry& e : entries) {
    originals.push_back(e.name);
    SubstituteUnrecordable(e.name);
  }
  std::vector<size_t> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const std::string& na = entries[a].name;
    const std::string& nb = entries[b].name;
    if (ListingLess(na, nb)) return true;
    if (ListingLess(nb, na)) return false;
    return originals[a] < originals[b];
  });
  std::vector<Entry> sorted;
  sorted.reserve(entries.size());
  for (size_t i : order) sorted.push_back(std::move(entries[i]));
  entries.swap(sorted);
}

}  // namespace

void PrepareListing(FolderListing& listing) {
  SubstituteAndSort(listing.folders);
  SubstituteAndSort(listing.files);
  MarkCaseTwins(listing);
}

void Walk::ScanDir(const WalkFolder& folder) {
  host_.LetEventsRun();
  const std::unique_ptr<OpenFolder> root = fs_.Open(nullptr, folder.native);
  ScanOpen(folder.path, root.get(), folder.caseTwin);
}

void Walk::ScanOpen(const std::string& path, OpenFolder* open, bool caseTwin) {
  // Sizes and times are measured as the folder is listed, on entry; the
  // subfolder count is taken once, here.
  FolderListing listing;
  if (open != nullptr) fs_.List(*open, listing);
  PrepareListing(listing);

  // Each subfolder is opened in its turn and let go when all below it is
  // walked, so only the folders on the way down are open at once.
  for (size_t n = listing.folders.size(); n > 0 && !cancel_.IsCancelled(); --n) {
    const SubfolderInfo& sub = listing.folders[n - 1];
    host_.LetEventsRun();
    const std::unique_ptr<OpenFolder> child = open != nullptr ? fs_.Open(open, sub.native) : nullptr;
    ScanOpen(SubfolderPath(path, sub.name), child.get(), caseTwin || sub.caseTwin);
  }

  if (listing.files.empty()) return;
  const std::string folderText = FolderText(path);
  if (cancel_.IsCancelled()) return;
  host_.SetStatus(verb_ + std::to_string(listing.files.size()) + " Files in " + path);

  // A file step after a Deleted verdict repeats the same file: its record
  // was written at the first step and is not written again.
  int pauseCounter = 0;
  bool repeat = false;
  for (size_t k = listing.files.size(); k > 0;) {
    if (cancel_.IsCancelled()) return;
    const FileInfo& info = listing.files[k - 1];
    const CurrentFile file{folderText, info.name, info.size, StampText(info.mtime), caseTwin || info.caseTwin};
    if (!repeat) WriteRecord(records_, file.size, file.stamp, file.dir, file.name);
    repeat = merge_ != nullptr && merge_->CompareFile(file) == MergeStep::Repeat;
    if (++pauseCounter >= kFilesPerPause) {
      if (host_.PreviewLineCount() > 0) host_.ScrollPreviewToLast();
      pauseCounter = 0;
      host_.LetEventsRun();
      if (cancel_.IsCancelled()) return;
    }
    if (!repeat) --k;
  }
  if (host_.PreviewLineCount() > 0) host_.ScrollPreviewToLast();
}

const std::string& Walk::StampText(std::int64_t mtime) {
  const auto mixed = static_cast<std::uint64_t>(mtime) * 0x9E3779B97F4A7C15ull;
  StampEntry& e = stamps_[static_cast<size_t>(mixed >> 56)];
  if (!e.used || e.mtime != mtime) {
    e.text = PadStamp(regional_.DateTimeText(mtime));
    e.mtime = mtime;
    e.used = true;
  }
  return e.text;
}

}  // namespace quarro
