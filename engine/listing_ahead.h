// Folders listed ahead of the walk on other threads. The walk enters folders
// in its fixed order; worker threads open, list, measure and sort the
// folders it will enter next, nearest first, so that the walk finds each
// listing ready and spends its own time on records, merging and display.
// What the walk writes, and every pause, status and cancel test, stays where
// the one-thread walk has it: only the listings come from elsewhere.
//
// How far the workers run ahead is bounded (folders and entries listed but
// not yet taken), and so are the descriptors they hold: a folder stays open
// only until its last subfolder has been opened from it. Below kDeepest
// levels the walk opens and lists the folders itself, as on one thread, so a
// deep tree never costs more descriptors than the depth limit.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/exclusions.h"
#include "platform/api/file_system.h"

namespace quarro {

struct ListingFilter;

// One folder of the walk, listed ahead of it.
struct AheadFolder {
  FolderListing listing;   // prepared: recordable names, in the text order
  ExcludedCount excluded;  // what the exclusions took out of it
  // Its subfolders in the walk's order (the last name first), each made when
  // its listing is begun.
  std::vector<std::unique_ptr<AheadFolder>> subfolders;
  // A folder kDeepest levels down: the walk opens its subfolders itself,
  // from this (null for a folder walked as empty).
  bool walkOpensSubfolders = false;
  std::unique_ptr<OpenFolder> open;

  // The lister's own.
  std::vector<std::uint32_t> place;  // the walk's order: its index among its parent's subfolders, and theirs above
  AheadFolder* parent = nullptr;     // null for the root
  std::shared_ptr<OpenFolder> parentOpen;  // until it is opened
  std::string native;                      // its name in the parent, as the system gives it
  std::shared_ptr<OpenFolder> self;        // while subfolders remain to be opened from it
  bool listed = false;
  std::exception_ptr failure;  // what its opening or listing threw
};

class ListingAhead {
 public:
  // Folders deeper than this below the root are walked as on one thread.
  static constexpr std::size_t kDeepest = 48;
  // At most this many folders, or folders holding this many entries between
  // them, are listed and waiting for the walk.
  static constexpr int kMostAhead = 128;
  static constexpr std::size_t kMostAheadEntries = std::size_t{1} << 16;

  // Lists the root (open already) on the calling thread, rethrowing what
  // that throws, then starts `workers` threads on the folders below it. `fs`
  // must be able to list ahead (FileSystem::CanListAhead). What `exclusions`
  // (null: none) match is taken out of each listing, so that no thread ever
  // opens a folder they leave out.
  ListingAhead(FileSystem& fs, std::unique_ptr<OpenFolder> root, int workers, const Exclusions* exclusions = nullptr);
  // Stops the workers (each finishes the folder in hand) and lets go of every
  // folder still held.
  ~ListingAhead();
  ListingAhead(const ListingAhead&) = delete;
  ListingAhead& operator=(const ListingAhead&) = delete;

  // The root, listed.
  AheadFolder& Root() { return *root_; }
  // The `n`th subfolder (in the walk's order) of a folder the walk has
  // taken, listed: waits for it, or lists it on the calling thread when no
  // worker has begun it. Rethrows what opening or listing it threw. The walk
  // lets go of it (parent.subfolders[n].reset()) when done with all below it.
  AheadFolder& Take(AheadFolder& parent, std::size_t n);

 private:
  struct Job {
    AheadFolder* parent;
    std::uint32_t next;  // the parent's next subfolder to begin
  };
  struct Later {
    bool operator()(const Job& a, const Job& b) const;
  };

  void Work();
  // Under `lock`: begins the nearest job and lists it, the lock let go
  // meanwhile.
  AheadFolder& ListNext(std::unique_lock<std::mutex>& lock);
  // Under the lock: makes the job's folder, queues the parent's next one.
  AheadFolder& Begin();
  void List(AheadFolder& folder);
  // What to take out of the folder's listing; `way` holds its names.
  ListingFilter Filter(const AheadFolder& folder, std::vector<std::string_view>& way) const;
  // Under the lock: the folder's listing is ready.
  void Finish(AheadFolder& folder);
  bool MayBegin() const;

  FileSystem& fs_;
  const Exclusions* exclusions_;
  std::shared_ptr<OpenFolder> rootOpen_;  // let go of here, on the walk's thread
  std::unique_ptr<AheadFolder> root_;

  std::mutex mutex_;
  std::condition_variable workReady_;  // a job to begin, room to begin it, or stop
  std::condition_variable listed_;     // a folder's listing is ready
  std::vector<Job> jobs_;              // a heap, the walk's next folder on top
  int ahead_ = 0;                      // folders begun and not yet taken
  std::size_t aheadEntries_ = 0;       // entries of folders listed and not yet taken
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace quarro
