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

}  // namespace

void FolderEntries::Reset() {
  for (auto* array : {&EntSize, &EntKind, &EntLabel, &EntPath}) array->assign(2, std::string());
}

void FolderEntries::Store(const std::string& folder, std::int64_t count, std::int64_t bytes, const NumberSigns& signs) {
  EntSize.push_back(SizeText(bytes, signs));
  EntKind.emplace_back(FolderKind(folder));
  EntLabel.push_back(EntryLabel(folder, count));
  EntPath.push_back(folder);
}

std::string ProgressText(std::int64_t figure) { return "Building Tree: " + std::to_string(figure) + " Files So Far"; }

std::string_view FolderKind(std::string_view folder) {
  if (folder.size() == 3) return kKindDrive;
  // The first backslash from the 4th character on; at the 4th itself it
  // does not make a lower folder.
  const std::size_t slash = folder.size() > 3 ? folder.find('\\', 3) : std::string_view::npos;
  return slash != std::string_view::npos && slash > 3 ? kKindLower : kKindParrent;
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

TreeRead LoadEntData(TextReader& snapshot, const NumberSigns& signs, TreeReadHost& host, FolderEntries& entries) {
  TreeRead read;
  TextReader* in = &snapshot;
  SnapshotRecord record;

  if (in->AtEnd()) return read;
  if (ReadRecord(*in, record) != RecordRead::Ok) {
    read.end = TreeReadEnd::Damaged;
    return read;
  }
  read.records = 1;
  std::string folder = record.dir;
  std::int64_t count = 1;
  std::int64_t bytes = record.size;

  int sincePause = 0;
  std::int64_t figure = 0;
  while (!in->AtEnd()) {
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
    if (ReadRecord(*in, record) != RecordRead::Ok) {
      // The records read whole before the damage keep their group.
      entries.Store(folder, count, bytes, signs);
      read.end = TreeReadEnd::Damaged;
      return read;
    }
    ++read.records;
    if (record.dir != folder) {
      entries.Store(folder, count, bytes, signs);
      folder.swap(record.dir);
      count = 0;
      bytes = 0;
    }
    ++count;
    bytes = AddBytes(bytes, record.size);
  }
  entries.Store(folder, count, bytes, signs);
  return read;
}

}  // namespace quarro
