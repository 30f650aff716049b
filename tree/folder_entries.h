// Per-folder totals read from a drive's snapshot: each run of consecutive
// records that name the same folder becomes one folder entry with its K size
// text, its kind word, its label with the file count, and its path. Memory
// grows with the folders that hold files, never with the files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text_file.h"
#include "platform/api/regional_settings.h"

namespace quarro {

inline constexpr std::string_view kKindDrive = "drive";      // a drive's root folder, "c:\"
inline constexpr std::string_view kKindLower = "lower";      // any folder below the root
inline constexpr std::string_view kKindParrent = "parrent";  // a folder text of another form

// The four parallel arrays of the tree window. Index 0 and 1 stay empty; the
// entries stand from index 2 on, in the order of the snapshot's records.
struct FolderEntries {
  std::vector<std::string> EntSize;
  std::vector<std::string> EntKind;
  std::vector<std::string> EntLabel;
  std::vector<std::string> EntPath;

  FolderEntries() { Reset(); }
  // Back to the two empty leading elements.
  void Reset();
  // The index of the last entry; 1 when there is none.
  std::size_t HighestIndex() const { return EntPath.size() - 1; }
  std::size_t Count() const { return EntPath.size() - 2; }
  // Stores a group of `count` records of `folder` whose sizes add up to `bytes`.
  void Store(const std::string& folder, std::int64_t count, std::int64_t bytes, const NumberSigns& signs);
};

// What the read asks of the window that hosts it (or of the terminal).
class TreeReadHost {
 public:
  virtual ~TreeReadHost() = default;
  virtual void SetStatus(std::string_view text) = 0;
  // Lets pending window events run; the Exit click may run inside it.
  virtual void LetEventsRun() = 0;
  // True once the Exit click (or Ctrl-C) cancelled the read.
  virtual bool CancelRequested() const = 0;
};

// The Exit click is let through once every this many records.
inline constexpr int kRecordsPerPause = 500;

// "Building Tree: 1500 Files So Far"
std::string ProgressText(std::int64_t figure);

// The kind word of a folder text.
std::string_view FolderKind(std::string_view folder);

// A byte total as the tree shows it: whole K with thousands separators, padded
// in front with blanks to the width of the "##,##0,000" form of the same value.
std::string SizeText(std::int64_t bytes, const NumberSigns& signs);

// "c:\b\ (2 Files)", "c:\a\ (1 File)"
std::string EntryLabel(std::string_view folder, std::int64_t count);

enum class TreeReadEnd {
  Finished,   // every record was read
  Cancelled,  // the run state read "cancel" after a pause; the group being counted was dropped
  Damaged,    // a record could not be read; the groups read before it are stored
};

struct TreeRead {
  TreeReadEnd end = TreeReadEnd::Finished;
  std::int64_t records = 0;  // records read whole
};

// Reads an open snapshot from its first record to its last into `entries`
// (which keep whatever they held). A snapshot without any record gives no
// entry. Throws SystemError when the file cannot be read at all.
TreeRead LoadEntData(TextReader& snapshot, const NumberSigns& signs, TreeReadHost& host, FolderEntries& entries);

}  // namespace quarro
