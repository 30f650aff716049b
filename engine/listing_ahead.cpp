#include "engine/listing_ahead.h"

#include <algorithm>
#include <utility>

#include "engine/walk.h"

namespace quarro {
namespace {

// Where a folder lies in the walk's order: its index among its parent's
// subfolders, after those of the folders above it. Compared as texts, a
// folder comes after every folder on the way to it and before those below
// it, as the walk enters them. A job's place is its parent's and `next`.
bool PlaceBefore(const std::vector<std::uint32_t>& a, std::uint32_t aLast, const std::vector<std::uint32_t>& b,
                 std::uint32_t bLast) {
  const std::size_t sizeA = a.size() + 1;
  const std::size_t sizeB = b.size() + 1;
  for (std::size_t i = 0; i < std::min(sizeA, sizeB); ++i) {
    const std::uint32_t x = i < a.size() ? a[i] : aLast;
    const std::uint32_t y = i < b.size() ? b[i] : bLast;
    if (x != y) return x < y;
  }
  return sizeA < sizeB;
}

}  // namespace

bool ListingAhead::Later::operator()(const Job& a, const Job& b) const {
  return PlaceBefore(b.parent->place, b.next, a.parent->place, a.next);
}

ListingAhead::ListingAhead(FileSystem& fs, std::unique_ptr<OpenFolder> root, int workers, const Exclusions* exclusions)
    : fs_(fs), exclusions_(exclusions), rootOpen_(std::move(root)), root_(std::make_unique<AheadFolder>()) {
  List(*root_);
  if (root_->failure) std::rethrow_exception(root_->failure);
  root_->listed = true;
  if (!root_->subfolders.empty()) jobs_.push_back(Job{root_.get(), 0});
  workers_.reserve(static_cast<std::size_t>(std::max(workers, 0)));
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

ListingAhead::~ListingAhead() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  workReady_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  root_.reset();
  rootOpen_.reset();
}

AheadFolder& ListingAhead::Take(AheadFolder& parent, std::size_t n) {
  std::unique_lock lock(mutex_);
  AheadFolder* folder = parent.subfolders[n].get();
  while (folder == nullptr || !folder->listed) {
    if (folder == nullptr && !jobs_.empty() && jobs_.front().parent == &parent && jobs_.front().next == n) {
      // No worker has begun it: nothing is nearer, so the walk lists it itself.
      folder = &ListNext(lock);
      break;
    }
    if (folder != nullptr && !jobs_.empty() && MayBegin()) {
      // A worker has it in hand: meanwhile the walk lists the next folder
      // itself, so that no thread stands idle.
      ListNext(lock);
    } else {
      listed_.wait(lock);
    }
    folder = parent.subfolders[n].get();
  }
  const bool wasFull = !MayBegin();
  --ahead_;
  aheadEntries_ -= folder->listing.files.size() + folder->listing.folders.size();
  lock.unlock();
  if (wasFull) workReady_.notify_all();
  if (folder->failure) std::rethrow_exception(folder->failure);
  return *folder;
}

bool ListingAhead::MayBegin() const { return ahead_ < kMostAhead && aheadEntries_ < kMostAheadEntries; }

void ListingAhead::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    workReady_.wait(lock, [this] { return stop_ || (!jobs_.empty() && MayBegin()); });
    if (stop_) return;
    ListNext(lock);
  }
}

AheadFolder& ListingAhead::ListNext(std::unique_lock<std::mutex>& lock) {
  AheadFolder& folder = Begin();
  lock.unlock();
  List(folder);
  lock.lock();
  Finish(folder);
  return folder;
}

AheadFolder& ListingAhead::Begin() {
  std::pop_heap(jobs_.begin(), jobs_.end(), Later());
  const Job job = jobs_.back();
  jobs_.pop_back();
  AheadFolder& parent = *job.parent;
  auto made = std::make_unique<AheadFolder>();
  made->place = parent.place;
  made->place.push_back(job.next);
  made->parent = &parent;
  const FolderListing& listing = parent.listing;
  made->native = listing.Native(listing.folders[listing.folders.size() - 1 - job.next]);
  made->parentOpen = parent.self;
  AheadFolder& folder = *made;
  parent.subfolders[job.next] = std::move(made);
  if (job.next + 1 < parent.subfolders.size()) {
    jobs_.push_back(Job{&parent, job.next + 1});
    std::push_heap(jobs_.begin(), jobs_.end(), Later());
  } else {
    parent.self.reset();  // every subfolder is begun: none needs it any more
  }
  ++ahead_;
  if (!jobs_.empty()) workReady_.notify_one();
  return folder;
}

void ListingAhead::List(AheadFolder& folder) {
  try {
    std::unique_ptr<OpenFolder> open;
    std::shared_ptr<OpenFolder> shared;
    if (&folder == root_.get()) {
      shared = rootOpen_;
    } else if (folder.parentOpen) {
      open = fs_.OpenAhead(*folder.parentOpen, folder.native);
      folder.parentOpen.reset();
    }
    OpenFolder* at = shared ? shared.get() : open.get();
    if (at != nullptr) fs_.List(*at, folder.listing);
    std::vector<std::string_view> way;
    folder.excluded = PrepareListing(folder.listing, Filter(folder, way));
    if (folder.listing.folders.empty()) return;
    if (folder.place.size() >= kDeepest) {
      folder.walkOpensSubfolders = true;
      folder.open = std::move(open);
      return;
    }
    folder.subfolders.resize(folder.listing.folders.size());
    folder.self = shared ? std::move(shared) : std::shared_ptr<OpenFolder>(std::move(open));
  } catch (...) {
    folder.failure = std::current_exception();
    folder.listing.Clear();
    folder.excluded = {};
    folder.subfolders.clear();
    folder.self.reset();
    folder.open.reset();
  }
}

ListingFilter ListingAhead::Filter(const AheadFolder& folder, std::vector<std::string_view>& way) const {
  ListingFilter filter{exclusions_, {}};
  if (exclusions_ == nullptr || !exclusions_->NeedsWay()) return filter;
  // The names from below the root down to the folder; the folders above it
  // live as long as it does.
  for (const AheadFolder* f = &folder; f->parent != nullptr; f = f->parent) way.push_back(f->native);
  std::reverse(way.begin(), way.end());
  filter.way = way;
  return filter;
}

void ListingAhead::Finish(AheadFolder& folder) {
  folder.listed = true;
  aheadEntries_ += folder.listing.files.size() + folder.listing.folders.size();
  if (!folder.subfolders.empty()) {
    jobs_.push_back(Job{&folder, 0});
    std::push_heap(jobs_.begin(), jobs_.end(), Later());
    workReady_.notify_one();
  }
  listed_.notify_all();
}

}  // namespace quarro
