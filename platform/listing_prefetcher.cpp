/*
 * A worker thread lists folders depth first into a bounded queue, and List hands them out from the
 * front while the path asked for matches. One mutex guards the queue, its entry count and the
 * flags, and two condition variables wake the taker and the worker. The first mismatch, or an
 * empty queue once the worker has finished, ends the worker for good and sends that call and later
 * ones straight to the inner file system.
 */
#include "platform/listing_prefetcher.h"

#include <utility>

namespace quarro {

ListingPrefetcher::ListingPrefetcher(FileSystem& inner, std::string rootNative) : inner_(inner) {
  worker_ = std::thread([this, root = std::move(rootNative)]() mutable { Work(std::move(root)); });
}

ListingPrefetcher::~ListingPrefetcher() { Stop(); }

void ListingPrefetcher::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // The worker may be asleep waiting for room; without this wake-up the join below would never
  // return.
  consumed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void ListingPrefetcher::Work(std::string rootNative) {
  // Folders still to be listed; the next one the walk will ask for on top.
  std::vector<std::string> pending{std::move(rootNative)};
  while (!pending.empty()) {
    Listed item;
    item.native = std::move(pending.back());
    pending.pop_back();
    try {
      inner_.List(item.native, item.listing);
    } catch (...) {
      item.error = std::current_exception();
    }
    // The walk takes the subfolders from the last to the first.
    for (const SubfolderInfo& sub : item.listing.folders) pending.push_back(sub.native);

    const std::size_t entries = item.listing.files.size() + item.listing.folders.size() + 1;
    std::unique_lock lock(mutex_);
    consumed_.wait(lock, [&] {
      // An empty queue takes a listing of whatever size, so a single folder with more than 65536
      // entries cannot stall the worker for ever.
      return stop_ || ready_.empty() || (ready_.size() < kMaxFoldersAhead && entriesAhead_ + entries <= kMaxEntriesAhead);
    });
    if (stop_) break;
    entriesAhead_ += entries;
    ready_.push_back(std::move(item));
    listed_.notify_one();
    // A failed listing ends the walk where it stands: nothing after it is needed.
    if (ready_.back().error) break;
  }
  std::lock_guard lock(mutex_);
  finished_ = true;
  listed_.notify_one();
}

void ListingPrefetcher::List(const std::string& native, FolderListing& out) {
  {
    std::unique_lock lock(mutex_);
    if (!bypass_) {
      listed_.wait(lock, [&] { return !ready_.empty() || finished_; });
      if (!ready_.empty() && ready_.front().native == native) {
        Listed item = std::move(ready_.front());
        ready_.pop_front();
        entriesAhead_ -= item.listing.files.size() + item.listing.folders.size() + 1;
        lock.unlock();
        consumed_.notify_one();
        if (item.error) std::rethrow_exception(item.error);
        out = std::move(item.listing);
        return;
      }
      bypass_ = true;
    }
  }
  // Called with the mutex released, since the worker needs it to end.
  Stop();
  inner_.List(native, out);
}

}  // namespace quarro
