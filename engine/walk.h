// The walk of a drive in its fixed descending order (ScanDir): every folder's
// subfolders from the last to the first, each with all below it, then the
// folder's own files from the last name to the first. Each file step writes
// the file's record to the temporary snapshot and, in update runs, hands the
// file to the merge with the old snapshot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cancel_token.h"
#include "engine/engine_host.h"
#include "engine/exclusions.h"
#include "engine/linked_files.h"
#include "engine/text_file.h"
#include "platform/api/file_system.h"
#include "platform/api/regional_settings.h"

namespace quarro {

// The status texts' first word: "Checking 12 Files in c:\beta".
inline constexpr std::string_view kVerbChecking = "Checking ";
inline constexpr std::string_view kVerbInitializing = "Initializing For: ";

// Events run on entry to every folder and after every 151st file step.
inline constexpr int kFilesPerPause = 151;

// The pause of a long run over files or old records, the walk's and the
// merge's: after every kFilesPerPause-th step the preview shows its last
// line, pending events run (the Exit click among them) and the cancel token
// is tested.
class FilePause {
 public:
  // True when this step ended in a pause that found the run cancelled.
  bool AfterStep(EngineHost& host, const CancelToken& cancel) {
    if (++steps_ < kFilesPerPause) return false;
    steps_ = 0;
    if (host.PreviewLineCount() > 0) host.ScrollPreviewToLast();
    host.LetEventsRun();
    return cancel.IsCancelled();
  }

 private:
  int steps_ = 0;
};

// Of the files of one folder that cannot be measured, this many are named
// one by one; the rest are counted on one more line.
inline constexpr std::size_t kLeftOutNamedPerFolder = 10;

// The file the walk stands on.
struct CurrentFile {
  std::string_view dir;   // its folder text, with a closing backslash
  std::string_view name;  // as its record carries it
  std::int64_t size = 0;
  std::string_view stamp;  // the 20-character date-time text
  bool twin = false;       // it, or a folder above it, differs from a neighbour in letter case only
  std::int64_t mtime = 0;  // its modified time, seconds since 1970-01-01 UTC
};

// What the merge makes of one file step.
enum class MergeStep {
  Advance,  // on to the next file
  Repeat,   // an old record was reported deleted: the same file is compared again
};

// The other side of each file step: the merge of an update run.
class FileStepSink {
 public:
  virtual ~FileStepSink() = default;
  virtual MergeStep CompareFile(const CurrentFile& file) = 0;
};

// What the files of one folder take, summed by the walk for each folder
// that holds files once its last file is handled.
struct FolderSpace {
  std::string_view folder;     // its folder text, with a closing backslash
  std::int64_t files = 0;      // every name, as the records count them
  std::int64_t bytes = 0;      // their sizes as the records give them
  std::int64_t diskBytes = 0;  // the space they take; a file with more names counts at the first the walk meets
};

class FolderSpaceSink {
 public:
  virtual ~FolderSpaceSink() = default;
  virtual void FolderWalked(const FolderSpace& space) = 0;
};

// A folder as the walk visits it: its path as a folder list shows it (a
// drive root with its backslash, "c:\", any other folder without, "c:\beta")
// and the system's own path of it.
struct WalkFolder {
  std::string path;
  std::string native;
  bool caseTwin = false;  // the folder, or one above it, has a twin differing in letter case only
};

class ListingAhead;
struct AheadFolder;

class Walk {
 public:
  // `merge` is null in initialize runs. `records` receives one record per
  // file, in the walk's order. With `threads` above 1, and a file system
  // that allows it, that many threads list folders ahead of the walk (this
  // one among them); what the walk writes and shows stays the same.
  Walk(FileSystem& fs, const RegionalSettings& regional, EngineHost& host, const CancelToken& cancel,
       TextWriter& records, FileStepSink* merge, std::string_view verb, int threads = 1)
      : fs_(fs),
        regional_(regional),
        host_(host),
        cancel_(cancel),
        records_(records),
        merge_(merge),
        verb_(verb),
        threads_(threads) {}

  // Walks a folder and everything below it. Stops at the first pause after
  // the token was cancelled.
  void ScanDir(const WalkFolder& folder);

  // The files the walk has recorded so far.
  std::int64_t FilesRecorded() const { return filesRecorded_; }

  // Each folder's sums go to `sink` (null: nowhere), in the walk's order.
  void SumFoldersTo(FolderSpaceSink* sink) { space_ = sink; }
  // From now on the walk neither enters the folders nor records the files
  // that `exclusions` match (they must outlive the walk), and counts them.
  void LeaveOut(const Exclusions& exclusions) { exclusions_ = &exclusions; }
  const ExcludedCount& Excluded() const { return excluded_; }

 private:
  // `open` is null for a folder walked as empty.
  void ScanOpen(const std::string& path, OpenFolder* open, bool caseTwin);
  // A folder listed ahead of the walk, taken from `ahead`.
  void ScanAhead(ListingAhead& ahead, const std::string& path, AheadFolder& folder, bool caseTwin);
  // Each subfolder of an open folder and all below it, opened and listed here.
  void ScanSubfolders(const std::string& path, const FolderListing& listing, OpenFolder* open, bool caseTwin);
  // The folder's own files, after all below it.
  void ScanFiles(const std::string& path, const FolderListing& listing, bool caseTwin);
  // Adds a file, at its first step, to its folder's sums.
  void AddSpace(const FolderListing& listing, const FileInfo& info, std::int64_t recorded, FolderSpace& space);
  // Names to the host the files the listing had to leave out.
  void WarnLeftOut(const FolderListing& listing);
  // The system's path of the folder the walk stands in, from nativeWay_.
  std::string NativePath() const;
  const std::string& StampText(std::int64_t mtime);

  FileSystem& fs_;
  const RegionalSettings& regional_;
  EngineHost& host_;
  const CancelToken& cancel_;
  TextWriter& records_;
  FileStepSink* merge_;
  std::string verb_;
  int threads_;
  std::int64_t filesRecorded_ = 0;
  FolderSpaceSink* space_ = nullptr;
  LinkedFiles linked_;
  const Exclusions* exclusions_ = nullptr;
  ExcludedCount excluded_;
  // The system's names of the folders from the root (its whole path) down
  // to the one the walk stands in, each held by its parent's listing; only
  // joined into a path when a message needs one.
  std::vector<std::string_view> nativeWay_;

  // Many files share a modified time; their 20-character texts are kept.
  struct StampEntry {
    std::int64_t mtime = 0;
    bool used = false;
    std::string text;
  };
  std::array<StampEntry, 256> stamps_{};
};

// What a listing leaves out, and where its folder lies.
struct ListingFilter {
  const Exclusions* exclusions = nullptr;  // null: nothing
  std::span<const std::string_view> way;   // the names from below the drive's root down to the folder
};

// Makes a raw listing what the walk needs: the entries the exclusions match
// taken out (the count of them returned), names a record can carry, both
// lists sorted by the text order (names equal under it in byte order), and
// the names that differ from a neighbour in letter case only marked.
ExcludedCount PrepareListing(FolderListing& listing, const ListingFilter& filter = {});

}  // namespace quarro
