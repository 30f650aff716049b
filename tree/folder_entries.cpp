#include "tree/folder_entries.h"

#include "engine/k_figures.h"
#include "engine/snapshot_record.h"

namespace quarro {
namespace {

// Characters, not bytes: a thousands separator may take more than one byte.
std::size_t CharCount(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// A copy takes just the folder's length; the read's own buffers go on to the next records.
void Store(FolderEntries& entries, const std::string& folder, std::int64_t count, std::int64_t bytes) {
  entries.push_back(FolderEntry{folder, KindOf(folder), count, bytes});
}

}  // namespace

std::string ProgressText(std::int64_t figure) { return "Building Tree: " + std::to_string(figure) + " Files So Far"; }

FolderKind KindOf(std::string_view folder) {
  if (folder.size() == 3) return FolderKind::DriveRoot;
  // The first backslash from the 4th character on; at the 4th itself it
  // does not make a folder below the root.
  const std::size_t slash = folder.size() > 3 ? folder.find('\\', 3) : std::string_view::npos;
  return slash != std::string_view::npos && slash > 3 ? FolderKind::BelowRoot : FolderKind::OtherForm;
}

std::string SizeText(std::int64_t bytes, const NumberSigns& signs) {
  const std::string width = FormatK(bytes, kPatternWidthK, signs);
  std::string figure = FormatK(bytes, kPatternWholeK, signs);
  const std::size_t wide = CharCount(width);
  const std::size_t have = CharCount(figure);
  if (have < wide) figure.insert(0, wide - have, ' ');
  return figure;
}

std::string EntryLabel(std::string_view folder, std::int64_t count) {
  std::string label(folder);
  label += " (";
  label += std::to_string(count);
  label += count == 1 ? " File)" : " Files)";
  return label;
}

TreeRead LoadEntData(TextReader& snapshot, TreeReadHost& host, FolderEntries& entries) {
  TreeRead read;
  SnapshotRecord record;

  if (snapshot.AtEnd()) return read;
  if (ReadRecord(snapshot, record) != RecordRead::Ok) {
    read.end = TreeReadEnd::Damaged;
    return read;
  }
  read.records = 1;
  std::string folder = record.dir;
  std::int64_t count = 1;
  std::int64_t bytes = record.size;

  int sincePause = 0;
  std::int64_t figure = 0;
  while (!snapshot.AtEnd()) {
    if (++sincePause == kRecordsPerPause) {
      figure += kRecordsPerPause;
      host.LetEventsRun();
      sincePause = 0;
      host.SetStatus(ProgressText(figure));
    }
    if (host.CancelRequested()) {
      read.end = TreeReadEnd::Cancelled;
      return read;
    }
    if (ReadRecord(snapshot, record) != RecordRead::Ok) {
      // The records read whole before the damage keep their group.
      Store(entries, folder, count, bytes);
      read.end = TreeReadEnd::Damaged;
      return read;
    }
    ++read.records;
    if (record.dir != folder) {
      Store(entries, folder, count, bytes);
      folder.swap(record.dir);
      count = 0;
      bytes = 0;
    }
    ++count;
    bytes = AddBytes(bytes, record.size);
  }
  Store(entries, folder, count, bytes);
  return read;
}

}  // namespace quarro
