/*
 * Walks a folder tree by recursion. A folder is listed once on entry, then its subfolders are
 * walked, and its own files come last; both lists are taken from their end to their front. For a
 * file, FileStep first sets the New values in v_, and CompareFile, which takes no argument, runs
 * after it.
 */
#include <string>

#include "engine/engine.h"
#include "engine/text_order.h"

namespace quarro {

std::string FolderText(std::string_view path) {
  std::string text(path);
  // A root such as "c:\" has 3 characters and already ends in a backslash; "c:\beta" becomes
  // "c:\beta\".
  if (text.size() > 3) text += '\\';
  return text;
}

std::string SubfolderPath(std::string_view parentPath, std::string_view name) {
  std::string path = FolderText(parentPath);
  path += name;
  return path;
}

// Only neighbours are compared, so names equal under TextEqual must stand side by side in the
// listing. Three in a row are all marked, by two overlapping pairs.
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

void SnapshotEngine::ScanDir(const WalkFolder& folder) {
  host_.LetEventsRun();

  // Sizes and times are measured as the folder is listed, on entry; the
  // subfolder count is taken once, here.
  FolderListing listing;
  fs_.List(folder.native, listing);
  MarkCaseTwins(listing);

  for (size_t n = listing.folders.size(); n > 0 && !host_.CancelRequested(); --n) {
    const SubfolderInfo& sub = listing.folders[n - 1];
    // The twin flag is passed down, so everything below a twin folder counts as a twin too.
    ScanDir(WalkFolder{SubfolderPath(folder.path, sub.name), sub.native, folder.caseTwin || sub.caseTwin});
  }

  if (listing.files.empty()) return;
  const std::string folderText = FolderText(folder.path);
  // A cancel inside a subfolder only ends the loop above, so it is asked for again before the
  // status text changes.
  if (host_.CancelRequested()) return;
  host_.SetStatus(v_.Verb1 + std::to_string(listing.files.size()) + " Files in " + folder.path);

  int pauseCounter = 0;
  for (size_t k = listing.files.size(); k > 0;) {
    if (host_.CancelRequested()) return;
    FileStep(folderText, folder.caseTwin, listing.files[k - 1]);
    const bool again = CompareFile();
    if (++pauseCounter >= kFilesPerPause) {
      if (host_.PreviewLineCount() > 0) host_.ScrollPreviewToLast();
      pauseCounter = 0;
      host_.LetEventsRun();
      if (host_.CancelRequested()) {
        v_.WriteCode = false;
        return;
      }
    }
    if (!again) --k;
  }
  if (host_.PreviewLineCount() > 0) host_.ScrollPreviewToLast();
}

void SnapshotEngine::FileStep(const std::string& folderText, bool folderTwin, const FileInfo& file) {
  v_.NewTwin = folderTwin || file.caseTwin;
  v_.NewDir = folderText;
  v_.NewFile = file.name;
  v_.NewLen = file.size;
  v_.NewStamp = StampText(file.mtime);
  if (v_.WriteCode) WriteRecord(files_.Writer(kSlotTempSnapshot), v_.NewLen, v_.NewStamp, v_.NewDir, v_.NewFile);
}

// Returns a reference into the cache; a later call whose time falls on the same entry overwrites
// that text.
const std::string& SnapshotEngine::StampText(std::int64_t mtime) {
  // Unsigned arithmetic lets the product wrap safely, and its top 8 bits pick an entry from 0 to
  // 255: time 1 gives 158, time 2 gives 60.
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
