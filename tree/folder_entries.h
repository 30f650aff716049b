// Per-folder totals read from a drive's snapshot: each run of consecutive
// records that name the same folder becomes one folder entry with its path,
// the kind of its folder text, its file count and its byte total. Memory
// grows with the folders that hold files, never with the files. The texts
// the user sees (the K figure, the label with the file count) are made from
// an entry where the tree or the terminal shows it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text_file.h"
#include "platform/api/regional_settings.h"

namespace quarro {

// What a folder text is, by its form.
enum class FolderKind : std::uint8_t {
  DriveRoot,  // exactly three characters, "c:\"
  BelowRoot,  // a folder below the root, "c:\a\", "c:\a\x\"
  OtherForm,  // a folder text the walk never writes, such as "c:\abc" or "c:\\"
};

struct FolderEntry {
  std::string path;  // character for character as in the records
  FolderKind kind = FolderKind::OtherForm;
  std::int64_t files = 0;
  std::int64_t bytes = 0;  // stops at the largest number instead of wrapping
  friend bool operator==(const FolderEntry&, const FolderEntry&) = default;
};

// The entries in the order of the snapshot's records.
using FolderEntries = std::vector<FolderEntry>;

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

// The kind of a folder text: a root by its length, a folder below the root
// by a backslash after the 4th character.
FolderKind KindOf(std::string_view folder);

// A byte total as the tree shows it: whole K with thousands separators, padded
// in front with blanks to the width of the "##,##0,000" form of the same value.
std::string SizeText(std::int64_t bytes, const NumberSigns& signs);

// "c:\b\ (2 Files)", "c:\a\ (1 File)"
std::string EntryLabel(std::string_view folder, std::int64_t count);

enum class TreeReadEnd {
  Finished,   // every record was read
  Cancelled,  // the cancel was seen after a pause; the group being counted was dropped
  Damaged,    // a record could not be read; the groups read before it are stored
};

struct TreeRead {
  TreeReadEnd end = TreeReadEnd::Finished;
  std::int64_t records = 0;  // records read whole
};

// Reads an open snapshot from its first record to its last, appending to
// `entries` (which keep whatever they held). A snapshot without any record
// gives no entry. Throws SystemError when the file cannot be read at all.
TreeRead LoadEntData(TextReader& snapshot, TreeReadHost& host, FolderEntries& entries);

}  // namespace quarro
