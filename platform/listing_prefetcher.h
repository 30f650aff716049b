// Lists folders ahead of the walk on a thread of its own, in exactly the
// order the walk will ask for them, so that the walk's own thread spends its
// time on records and comparisons while the system measures the next files.
//
// The walk asks for a folder on entry and then walks its subfolders from the
// last to the first, each with everything below it: a depth-first order that
// the lister can follow by itself. Should the walk ever ask for another
// folder than the next one listed (it cannot, but a cancel ends it early),
// the lister stops and folders are listed directly again.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"

namespace quarro {

class ListingPrefetcher final : public FileSystem {
 public:
  // Starts listing at `rootNative`, the folder the walk starts from.
  ListingPrefetcher(FileSystem& inner, std::string rootNative);
  ~ListingPrefetcher() override;
  ListingPrefetcher(const ListingPrefetcher&) = delete;
  ListingPrefetcher& operator=(const ListingPrefetcher&) = delete;

  void List(const std::string& native, FolderListing& out) override;
  void RequireFolder(const std::string& native) override { inner_.RequireFolder(native); }
  std::optional<std::int64_t> ModifiedTime(const std::string& native) override { return inner_.ModifiedTime(native); }
  void ReplaceWithCopy(const std::string& from, const std::string& to) override { inner_.ReplaceWithCopy(from, to); }

 private:
  struct Listed {
    std::string native;
    FolderListing listing;
    std::exception_ptr error;
  };

  void Work(std::string rootNative);
  void Stop();

  // How far the lister may run ahead: enough to keep it busy, little enough
  // that memory keeps growing with folders rather than files.
  static constexpr std::size_t kMaxFoldersAhead = 1024;
  static constexpr std::size_t kMaxEntriesAhead = 1 << 16;

  FileSystem& inner_;
  std::mutex mutex_;
  std::condition_variable listed_;    // a listing is ready, or the lister has finished
  std::condition_variable consumed_;  // room for more listings, or stop
  std::deque<Listed> ready_;
  std::size_t entriesAhead_ = 0;
  bool finished_ = false;
  bool stop_ = false;
  bool bypass_ = false;  // the walk left the lister's order: list directly
  std::thread worker_;
};

}  // namespace quarro
