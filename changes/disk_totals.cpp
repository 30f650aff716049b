#include "changes/disk_totals.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <utility>

#include "changes/history.h"
#include "engine/merge.h"
#include "platform/api/error.h"

namespace quarro {
namespace {

constexpr std::string_view kHeaderWord = "Quarro disk totals 1";
constexpr int kSizeDigits = 20;
constexpr int kHashDigits = 16;

// A number in `width` digits of `base`, with leading zeros.
void AppendPadded(std::string& out, std::uint64_t value, int width, int base) {
  char digits[24];
  const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value, base);
  const auto length = static_cast<int>(error == std::errc() ? end - digits : 0);
  out.append(static_cast<std::size_t>(std::max(width - length, 0)), '0');
  out.append(digits, static_cast<std::size_t>(length));
}

// The first line, always as long: the run writes it before the snapshot is
// whole and writes it again, in place, once it is.
std::string HeaderLine(const FileFingerprint& snapshot, std::uint64_t exclusions) {
  std::string line(kHeaderWord);
  line += ',';
  AppendPadded(line, snapshot.size, kSizeDigits, 10);
  line += ',';
  AppendPadded(line, snapshot.hash, kHashDigits, 16);
  line += ',';
  AppendPadded(line, exclusions, kHashDigits, 16);
  line += "\r\n";
  return line;
}

template <class Number>
bool ReadNumber(std::string_view text, Number& value, int base = 10) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string DiskTotalsPath(const DriveNames& names) { return names.snapshotPath + kDiskTotalsSuffix; }

std::string DiskTotalsPartPath(const DriveNames& names) { return DiskTotalsPath(names) + kSnapshotPartSuffix; }

DiskTotalsWriter::DiskTotalsWriter(FileSystem& fs, std::string partPath, std::uint64_t exclusions)
    : fs_(fs),
      path_(std::move(partPath)),
      out_(fs.OpenFile(path_, FileUse::CreateOwn), path_, TextWriter::kSmallBuffer),
      exclusions_(exclusions) {
  out_.Write(HeaderLine(FileFingerprint{}, exclusions_));
}

void DiskTotalsWriter::FolderWalked(const FolderSpace& space) {
  std::string& line = line_;
  line.clear();
  AppendInteger(line, space.files);
  line += ',';
  AppendInteger(line, space.bytes);
  line += ',';
  AppendInteger(line, space.diskBytes);
  line += ",\"";
  line += space.folder;
  line += '"';
  out_.WriteLine(line);
}

void DiskTotalsWriter::Finish(const FileFingerprint& snapshot) {
  out_.Close();
  std::FILE* file = fs_.OpenFile(path_, FileUse::UpdateOwn);
  const std::string header = HeaderLine(snapshot, exclusions_);
  const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  const int writeError = errno;
  if (std::fclose(file) != 0 || !written) throw ErrnoError(!written && writeError != 0 ? writeError : EIO, path_);
}

DiskTotalsReader::DiskTotalsReader(FileSystem& fs, const std::string& path, bool checkOrder)
    : in_(fs.OpenFile(path, FileUse::ReadOwn), path), checkOrder_(checkOrder) {
  try {
    std::string word, size, hash, exclusions;
    ItemEnd end = ItemEnd::Comma;
    FileFingerprint named;
    if (in_.ReadItem(word, end) && word == kHeaderWord && end == ItemEnd::Comma && in_.ReadItem(size, end) &&
        end == ItemEnd::Comma && ReadNumber(size, named.size) && in_.ReadItem(hash, end) &&
        ReadNumber(hash, named.hash, 16)) {
      // A file from before exclusions ends its first line here: its walk
      // left nothing out.
      exclusions_ = 0;
      if (end != ItemEnd::Comma ||
          (in_.ReadItem(exclusions, end) && end != ItemEnd::Comma && ReadNumber(exclusions, exclusions_, 16))) {
        snapshot_ = named;
      }
    }
  } catch (const SystemError&) {
    // A file that cannot be read names no snapshot.
  }
}

DiskTotalsReader::Read DiskTotalsReader::Next(FolderDiskTotal& folder) {
  try {
    if (!snapshot_) return Read::Damaged;
    if (in_.AtEnd()) return Read::End;
    ItemEnd end = ItemEnd::Comma;
    const auto number = [&](std::int64_t& value) {
      return in_.ReadItem(item_, end) && end == ItemEnd::Comma && ReadNumber(item_, value) && value >= 0;
    };
    if (!number(folder.files) || !number(folder.bytes) || !number(folder.diskBytes) ||
        !in_.ReadItem(folder.folder, end) || end == ItemEnd::Comma || !folder.folder.ends_with('\\')) {
      return Read::Damaged;
    }
    // Descending, as the walk wrote them; folders that record the same text
    // (names that differed in a character a record cannot carry) may repeat.
    if (checkOrder_) {
      if (!first_ && CompareFolders(previous_, folder.folder) < 0) return Read::Damaged;
      first_ = false;
      previous_ = folder.folder;
    }
    return Read::Folder;
  } catch (const SystemError&) {
    return Read::Damaged;
  }
}

std::optional<std::vector<FolderDiskTotal>> ReadDiskTotals(FileSystem& fs, const DriveNames& names) {
  const std::optional<FileFingerprint> snapshot = FingerprintOf(fs, names.snapshotPath);
  if (!snapshot) return std::nullopt;
  return ReadDiskTotals(fs, names, *snapshot);
}

std::optional<std::vector<FolderDiskTotal>> ReadDiskTotals(FileSystem& fs, const DriveNames& names,
                                                           const FileFingerprint& snapshot) {
  return ReadDiskTotalsAt(fs, DiskTotalsPath(names), snapshot);
}

std::optional<std::vector<FolderDiskTotal>> ReadDiskTotalsAt(FileSystem& fs, const std::string& path,
                                                             const FileFingerprint& snapshot) {
  std::optional<DiskTotalsReader> reader;
  try {
    reader.emplace(fs, path);
  } catch (const SystemError&) {
    return std::nullopt;  // missing, or nothing the program may read as its own
  }
  if (reader->Snapshot() != snapshot) return std::nullopt;
  std::vector<FolderDiskTotal> folders;
  FolderDiskTotal folder;
  for (;;) {
    switch (reader->Next(folder)) {
      case DiskTotalsReader::Read::Folder: folders.push_back(folder); break;
      case DiskTotalsReader::Read::End: return folders;
      case DiskTotalsReader::Read::Damaged: return std::nullopt;
    }
  }
}

bool CompareDiskTotals(FileSystem& fs, const std::string& oldTotals, const FileFingerprint& oldSnapshot,
                       std::uint64_t exclusions, const std::string& newTotals, const DiskChangeVisit& changed) {
  using Read = DiskTotalsReader::Read;
  std::optional<DiskTotalsReader> old, now;
  try {
    // Read through once first, so that a damaged file gives no line at all.
    DiskTotalsReader check(fs, oldTotals);
    if (check.Snapshot() != oldSnapshot || check.Exclusions() != exclusions) return false;
    FolderDiskTotal skipped;
    Read read = Read::Folder;
    while ((read = check.Next(skipped)) == Read::Folder) {
    }
    if (read != Read::End) return false;
    old.emplace(fs, oldTotals, false);
    now.emplace(fs, newTotals, false);
  } catch (const SystemError&) {
    return false;  // missing, or nothing the program may read as its own
  }

  FolderDiskTotal o, n;
  Read ro = old->Next(o);
  Read rn = now->Next(n);
  while (ro == Read::Folder || rn == Read::Folder) {
    if (ro == Read::Damaged || rn == Read::Damaged) return false;
    // The walk's order descends: of the two, the folder that ranks after
    // the other comes first, and the other file does not hold it.
    // Most folders are in both, under the same name.
    const int c = ro != Read::Folder     ? -1
                  : rn != Read::Folder   ? 1
                  : o.folder == n.folder ? 0
                                         : CompareFolders(o.folder, n.folder);
    if (c > 0) {
      if (o.diskBytes != 0) changed(o.folder, o.diskBytes, 0);
      ro = old->Next(o);
    } else if (c < 0) {
      if (n.diskBytes != 0) changed(n.folder, 0, n.diskBytes);
      rn = now->Next(n);
    } else {
      if (o.diskBytes != n.diskBytes) changed(n.folder, o.diskBytes, n.diskBytes);
      ro = old->Next(o);
      rn = now->Next(n);
    }
  }
  return ro == Read::End && rn == Read::End;
}

}  // namespace quarro
