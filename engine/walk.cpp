#include "engine/walk.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/listing_ahead.h"
#include "engine/snapshot_record.h"
#include "engine/text_order.h"

namespace quarro {
namespace {

// How the system's own paths, shown in messages, join their names.
#if defined(_WIN32)
constexpr char kNativeSeparator = '\\';
#else
constexpr char kNativeSeparator = '/';
#endif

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
template <class Entry>
void MarkCaseTwins(const FolderListing& listing, std::vector<Entry>& entries) {
  for (size_t i = 1; i < entries.size(); ++i) {
    if (TextEqual(listing.Name(entries[i - 1]), listing.Name(entries[i]))) {
      entries[i - 1].caseTwin = entries[i].caseTwin = true;
    }
  }
}

bool NeedsSubstitution(std::string_view name) { return std::any_of(name.begin(), name.end(), TakesSubstitute); }

// Makes a name recordable where it lies in the listing's buffer; a substitute
// keeps the length of what it replaces.
void SubstituteInPlace(FolderListing& listing, ListedName name) {
  SubstituteUnrecordable(std::span(listing.names.Data(name), name.size));
}

// The original bytes of every name that substitution changes, by the
// entry's place in the listing before the sort.
template <class Entry>
std::vector<std::string> SubstituteNames(FolderListing& listing, std::vector<Entry>& entries) {
  std::vector<std::string> originals(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    if (!NeedsSubstitution(listing.Name(e))) continue;
    originals[i] = listing.Name(e);
    if constexpr (std::is_same_v<Entry, SubfolderInfo>) {
      e.name = listing.Keep(originals[i]);  // the native name stays as the system gave it
    }
    SubstituteInPlace(listing, e.name);
  }
  return originals;
}

// Sorts the entries by the text order of their names. Names that
// substitution makes the same ("a\"b", "a\nb", "a?b") are put in the order
// of their original bytes, so the walk delivers them in the same sequence on
// every run, whatever order the system lists them in.
template <class Entry>
void SubstituteAndSort(FolderListing& listing, std::vector<Entry>& entries) {
  const bool anySubstitution = std::any_of(entries.begin(), entries.end(),
                                           [&](const Entry& e) { return NeedsSubstitution(listing.Name(e)); });
  if (!anySubstitution) {
    std::sort(entries.begin(), entries.end(),
              [&](const Entry& a, const Entry& b) { return ListingLess(listing.Name(a), listing.Name(b)); });
    MarkCaseTwins(listing, entries);
    return;
  }
  const std::vector<std::string> originals = SubstituteNames(listing, entries);
  const auto original = [&](size_t i) -> std::string_view {
    return originals[i].empty() ? listing.Name(entries[i]) : std::string_view(originals[i]);
  };
  std::vector<std::uint32_t> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const std::string_view na = listing.Name(entries[a]);
    const std::string_view nb = listing.Name(entries[b]);
    if (ListingLess(na, nb)) return true;
    if (ListingLess(nb, na)) return false;
    return original(a) < original(b);
  });
  std::vector<Entry> sorted;
  sorted.reserve(entries.size());
  for (std::uint32_t i : order) sorted.push_back(entries[i]);
  entries.swap(sorted);
  MarkCaseTwins(listing, entries);
}

// Takes out what the exclusions match, by the names as the system gives
// them, before anything is sorted or opened.
ExcludedCount LeaveOutExcluded(FolderListing& listing, const ListingFilter& filter) {
  const Exclusions& exclusions = *filter.exclusions;
  ExcludedCount count;
  count.folders = static_cast<std::int64_t>(std::erase_if(listing.folders, [&](const SubfolderInfo& folder) {
    return exclusions.Excludes(filter.way, listing.Native(folder), true);
  }));
  count.files = static_cast<std::int64_t>(std::erase_if(listing.files, [&](const FileInfo& file) {
    if (!exclusions.Excludes(filter.way, listing.Name(file), false)) return false;
    count.bytes = AddBytes(count.bytes, RecordableSize(file.size));
    return true;
  }));
  // A file left out by a pattern is not named as one that cannot be measured.
  std::erase_if(listing.leftOut, [&](const LeftOutEntry& entry) {
    return exclusions.Excludes(filter.way, listing.Text(entry.name), false);
  });
  return count;
}

}  // namespace

ExcludedCount PrepareListing(FolderListing& listing, const ListingFilter& filter) {
  ExcludedCount excluded;
  if (filter.exclusions != nullptr && !filter.exclusions->Empty()) excluded = LeaveOutExcluded(listing, filter);
  SubstituteAndSort(listing, listing.folders);
  SubstituteAndSort(listing, listing.files);
  return excluded;
}

void Walk::ScanDir(const WalkFolder& folder) {
  nativeWay_.assign(1, folder.native);
  host_.LetEventsRun();
  std::unique_ptr<OpenFolder> root = fs_.Open(nullptr, folder.native);
  if (threads_ > 1 && root != nullptr && fs_.CanListAhead()) {
    // This thread lists too, rather than wait for the folder it needs next.
    ListingAhead ahead(fs_, std::move(root), threads_ - 1, exclusions_);
    ScanAhead(ahead, folder.path, ahead.Root(), folder.caseTwin);
    return;
  }
  ScanOpen(folder.path, root.get(), folder.caseTwin);
}

void Walk::ScanOpen(const std::string& path, OpenFolder* open, bool caseTwin) {
  // Sizes and times are measured as the folder is listed, on entry; the
  // subfolder count is taken once, here.
  FolderListing listing;
  if (open != nullptr) fs_.List(*open, listing);
  excluded_ += PrepareListing(listing, ListingFilter{exclusions_, std::span(nativeWay_).subspan(1)});
  WarnLeftOut(listing);
  ScanSubfolders(path, listing, open, caseTwin);
  ScanFiles(path, listing, caseTwin);
}

void Walk::ScanSubfolders(const std::string& path, const FolderListing& listing, OpenFolder* open, bool caseTwin) {
  // Each subfolder is opened in its turn and let go when all below it is
  // walked, so only the folders on the way down are open at once.
  for (size_t n = listing.folders.size(); n > 0 && !cancel_.IsCancelled(); --n) {
    const SubfolderInfo& sub = listing.folders[n - 1];
    host_.LetEventsRun();
    const std::unique_ptr<OpenFolder> child = open != nullptr ? fs_.Open(open, std::string(listing.Native(sub)))
                                                              : nullptr;
    nativeWay_.push_back(listing.Native(sub));
    ScanOpen(SubfolderPath(path, listing.Name(sub)), child.get(), caseTwin || sub.caseTwin);
    nativeWay_.pop_back();
  }
}

void Walk::ScanAhead(ListingAhead& ahead, const std::string& path, AheadFolder& folder, bool caseTwin) {
  const FolderListing& listing = folder.listing;
  excluded_ += folder.excluded;
  WarnLeftOut(listing);
  if (folder.walkOpensSubfolders) {
    ScanSubfolders(path, listing, folder.open.get(), caseTwin);
  } else {
    // The same steps as ScanSubfolders, with each listing made ahead.
    const size_t count = listing.folders.size();
    for (size_t n = 0; n < count && !cancel_.IsCancelled(); ++n) {
      const SubfolderInfo& sub = listing.folders[count - 1 - n];
      host_.LetEventsRun();
      AheadFolder& child = ahead.Take(folder, n);
      nativeWay_.push_back(listing.Native(sub));
      ScanAhead(ahead, SubfolderPath(path, listing.Name(sub)), child, caseTwin || sub.caseTwin);
      nativeWay_.pop_back();
      // Cancelled, the walk may have left folders below it to the workers:
      // they are let go of with the rest, once the workers have stopped.
      if (cancel_.IsCancelled()) break;
      folder.subfolders[n].reset();
    }
  }
  ScanFiles(path, listing, caseTwin);
}

void Walk::ScanFiles(const std::string& path, const FolderListing& listing, bool caseTwin) {
  if (listing.files.empty()) return;
  const std::string folderText = FolderText(path);
  if (cancel_.IsCancelled()) return;
  host_.SetStatus(verb_ + std::to_string(listing.files.size()) + " Files in " + path);

  // A file step after a Deleted verdict repeats the same file: its record
  // was written at the first step and is not written again.
  FilePause pause;
  bool repeat = false;
  FolderSpace space{folderText};
  for (size_t k = listing.files.size(); k > 0;) {
    if (cancel_.IsCancelled()) return;
    const FileInfo& info = listing.files[k - 1];
    const CurrentFile file{
        folderText, listing.Name(info), RecordableSize(info.size), StampText(info.mtime), caseTwin || info.caseTwin,
        info.mtime};
    if (!repeat) {
      WriteRecord(records_, file.size, file.stamp, file.dir, file.name);
      ++filesRecorded_;
      if (space_ != nullptr) AddSpace(listing, info, file.size, space);
    }
    repeat = merge_ != nullptr && merge_->CompareFile(file) == MergeStep::Repeat;
    if (pause.AfterStep(host_, cancel_)) return;
    if (!repeat) --k;
  }
  if (space_ != nullptr) space_->FolderWalked(space);
  if (host_.PreviewLineCount() > 0) host_.ScrollPreviewToLast();
}

void Walk::AddSpace(const FolderListing& listing, const FileInfo& info, std::int64_t recorded, FolderSpace& space) {
  ++space.files;
  space.bytes = AddBytes(space.bytes, recorded);
  const FileIdentity* identity = listing.IdentityOf(info);
  if (identity == nullptr || linked_.FirstMeeting(*identity)) {
    space.diskBytes = AddBytes(space.diskBytes, std::max<std::int64_t>(info.allocated, 0));
  }
}

void Walk::WarnLeftOut(const FolderListing& listing) {
  if (listing.leftOut.empty() || cancel_.IsCancelled()) return;
  // In the order of their bytes, so that every run names the same ones.
  std::vector<std::pair<std::string_view, const std::error_code*>> left;
  left.reserve(listing.leftOut.size());
  for (const LeftOutEntry& entry : listing.leftOut) left.emplace_back(listing.Text(entry.name), &entry.error);
  std::sort(left.begin(), left.end());
  const std::string folder = NativePath();
  std::string text;
  for (size_t i = 0; i < left.size() && i < kLeftOutNamedPerFolder; ++i) {
    text = "Cannot measure ";
    text += folder;
    if (text.back() != kNativeSeparator) text += kNativeSeparator;
    text += left[i].first;
    text += ": ";
    text += left[i].second->message();
    text += "; it is left out";
    host_.Warn(text);
  }
  if (left.size() > kLeftOutNamedPerFolder) {
    host_.Warn("... and " + std::to_string(left.size() - kLeftOutNamedPerFolder) + " more files in " + folder +
               " that cannot be measured");
  }
}

std::string Walk::NativePath() const {
  std::string path;
  for (const std::string_view name : nativeWay_) {
    if (!path.empty() && path.back() != kNativeSeparator) path += kNativeSeparator;
    path += name;
  }
  return path;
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
