/*
 * Turns run starts, snapshot fingerprints and report times into file names and reads them back, so
 * the folder listing itself is the index of a drive's history. An update run takes the
 * HistoryStore steps in order: SettlePending, BeginRun, MakePending before the snapshot's commit
 * and KeepPending after it, or Discard when nothing is committed. The store remembers only its
 * folders between calls; the paths one step returns are handed to the next. Names that do not
 * parse are passed over, which keeps parts, pending entries and last.jsonl out of Runs().
 * Automatic reports follow the same scheme with names in local time.
 */
#include "changes/history.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "changes/changes_file.h"
#include "platform/api/error.h"
#include "platform/date_time_pattern.h"
#include "platform/program_folders.h"

namespace quarro {
namespace {

constexpr std::string_view kRunSuffix = ".jsonl";
constexpr std::string_view kPendingSuffix = ".pending";
constexpr std::string_view kRunPartName = "run.part";
constexpr std::string_view kLastPartName = "last.part";

char LowerLetter(char letter) {
  return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

// Empty text is refused too, so a name that ends in a bare "-" has no valid number.
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "20261217T131621Z" (16 characters) and what follows it in a run's name:
// nothing or "-n" before ".jsonl".
struct RunName {
  std::int64_t time = 0;
  // 1 stands for a name without "-n".
  int sequence = 1;
};

std::optional<RunName> ReadRunName(std::string_view name) {
  // The length is tested first: the fixed positions read below exist only in a name at least this
  // long.
  if (name.size() < 16 + kRunSuffix.size() || !name.ends_with(kRunSuffix)) return std::nullopt;
  if (name[8] != 'T' || name[15] != 'Z' || !AllDigits(name.substr(0, 8)) || !AllDigits(name.substr(9, 6))) {
    return std::nullopt;
  }
  RunName run;
  const std::string_view extra = name.substr(16, name.size() - 16 - kRunSuffix.size());
  if (!extra.empty()) {
    // At most five digits may follow the dash, so the number fits an int and the result of
    // from_chars needs no check. "20261217T131621Z-3.jsonl" has the extra "-3" and gives sequence
    // 3.
    if (extra[0] != '-' || !AllDigits(extra.substr(1)) || extra.size() > 6) return std::nullopt;
    std::from_chars(extra.data() + 1, extra.data() + extra.size(), run.sequence);
    // The first run of a second is written without a number, so "-0" and "-1" are not names of
    // runs.
    if (run.sequence < 2) return std::nullopt;
  }
  const std::string iso = std::string(name.substr(0, 4)) + '-' + std::string(name.substr(4, 2)) + '-' +
                          std::string(name.substr(6, 2)) + 'T' + std::string(name.substr(9, 2)) + ':' +
                          std::string(name.substr(11, 2)) + ':' + std::string(name.substr(13, 2)) + 'Z';
  const std::optional<std::int64_t> time = ReadIsoTime(iso);
  if (!time) return std::nullopt;
  run.time = *time;
  return run;
}

// A pending entry: "20261217T131621Z.<size>-<hash in hex>.pending".
struct PendingName {
  std::int64_t started = 0;
  FileFingerprint snapshot;
};

std::string PendingFileName(std::int64_t started, const FileFingerprint& snapshot) {
  // With the default sequence the name is the 16-character stamp and ".jsonl"; cutting the suffix
  // leaves the stamp at the fixed length ReadPendingName counts on.
  std::string stem = HistoryFileName(started);
  stem.resize(stem.size() - kRunSuffix.size());
  char id[48];
  std::snprintf(id, sizeof id, ".%llu-%016llx", static_cast<unsigned long long>(snapshot.size),
                static_cast<unsigned long long>(snapshot.hash));
  return stem + id + std::string(kPendingSuffix);
}

std::optional<PendingName> ReadPendingName(std::string_view name) {
  if (!name.ends_with(kPendingSuffix) || name.size() < 17) return std::nullopt;
  // The stamp is checked by the same rules as a run's: with ".jsonl" put behind it, ReadRunName
  // can read it.
  const std::optional<RunName> run = ReadRunName(std::string(name.substr(0, 16)) + std::string(kRunSuffix));
  if (!run || name[16] != '.') return std::nullopt;
  const std::string_view id = name.substr(17, name.size() - 17 - kPendingSuffix.size());
  const std::size_t dash = id.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  PendingName pending{run->time, {}};
  const auto size = std::from_chars(id.data(), id.data() + dash, pending.snapshot.size);
  const auto hash = std::from_chars(id.data() + dash + 1, id.data() + id.size(), pending.snapshot.hash, 16);
  // Both numbers must fill their side of the dash completely; an empty, overflowing or half-read
  // one refuses the name. "1234-00000000000000ff" gives size 1234 and hash 255.
  if (size.ec != std::errc() || size.ptr != id.data() + dash || hash.ec != std::errc() ||
      hash.ptr != id.data() + id.size()) {
    return std::nullopt;
  }
  return pending;
}

// A report of a scheduled run: "c-2026-12-17-131621.rpt", or "-n" before
// ".rpt". The key orders them by the time of the name, then by n.
std::optional<std::pair<std::int64_t, int>> ReportKey(std::string_view name, char letter) {
  constexpr std::string_view kSuffix = ".rpt";
  if (name.size() < 19 + kSuffix.size() || name[0] != letter || name[1] != '-' || !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  const std::string_view stamp = name.substr(2, 17);  // 2026-12-17-131621
  // The digits are joined into one decimal number, 2026-12-17-131621 becoming 20261217131621,
  // which sorts as the time does. It is a sort key, not a count of seconds.
  std::int64_t key = 0;
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const bool dash = i == 4 || i == 7 || i == 10;
    if (dash != (stamp[i] == '-') || (!dash && (stamp[i] < '0' || stamp[i] > '9'))) return std::nullopt;
    if (!dash) key = key * 10 + (stamp[i] - '0');
  }
  const std::string_view extra = name.substr(19, name.size() - 19 - kSuffix.size());
  int sequence = 1;
  if (!extra.empty()) {
    if (extra[0] != '-' || !AllDigits(extra.substr(1)) || extra.size() > 6) return std::nullopt;
    std::from_chars(extra.data() + 1, extra.data() + extra.size(), sequence);
  }
  return std::pair{key, sequence};
}

}  // namespace

std::string HistoryFolder(const std::string& homePath, char driveLetter) {
  // The letter is lowered so that "C" and "c" lead to the same history.
  return WithClosingSeparator(WithClosingSeparator(homePath) + "history") + LowerLetter(driveLetter) + '/';
}

std::string ReportsFolder(const std::string& homePath) {
  return WithClosingSeparator(WithClosingSeparator(homePath) + "reports");
}

std::string HistoryFileName(std::int64_t utcSeconds, int sequence) {
  std::string text;
  AppendIsoUtc(text, utcSeconds, IsoForm::Basic);
  if (sequence > 1) text += "-" + std::to_string(sequence);
  return text + std::string(kRunSuffix);
}

std::optional<std::int64_t> HistoryFileTime(std::string_view name) {
  const std::optional<RunName> run = ReadRunName(name);
  if (!run) return std::nullopt;
  return run->time;
}

HistoryStore::HistoryStore(FileSystem& fs, std::string homePath, char driveLetter)
    : fs_(fs), homePath_(std::move(homePath)), folder_(HistoryFolder(homePath_, driveLetter)) {}

std::vector<HistoryRun> HistoryStore::Runs() const {
  std::vector<HistoryRun> runs;
  for (const OwnEntry& file : fs_.ListOwnFolder(folder_)) {
    const std::optional<RunName> run = ReadRunName(file.name);
    if (!run || !file.regular) continue;
    runs.push_back(HistoryRun{folder_ + file.name, run->time, run->sequence, file.size});
  }
  // The numbers are compared, not the names: as text, "-10" would come before "-2".
  std::sort(runs.begin(), runs.end(), [](const HistoryRun& a, const HistoryRun& b) {
    return a.time != b.time ? a.time < b.time : a.sequence < b.sequence;
  });
  return runs;
}

std::vector<HistoryRun> HistoryStore::RunsSince(std::int64_t since) const {
  std::vector<HistoryRun> runs = Runs();
  std::erase_if(runs, [since](const HistoryRun& run) { return run.time < since; });
  return runs;
}

HistoryStore::Parts HistoryStore::BeginRun() {
  // The outer folder comes first, as the drive's folder lies inside it.
  fs_.MakeOwnFolder(WithClosingSeparator(homePath_) + "history");
  fs_.MakeOwnFolder(folder_);
  Parts parts{folder_ + std::string(kRunPartName), folder_ + std::string(kLastPartName)};
  // Parts a killed run left; a pending entry was settled before.
  fs_.Remove(parts.run);
  // SettlePending may still turn this part into last.jsonl, so it has to run before BeginRun.
  fs_.Remove(parts.last);
  return parts;
}

std::string HistoryStore::MakePending(const Parts& parts, std::int64_t started, const FileFingerprint& snapshot) {
  // The contents reach the disk before the rename; otherwise a crash could leave a pending entry
  // with a valid name and missing lines.
  fs_.FlushToDisk(parts.run);
  fs_.FlushToDisk(parts.last);
  std::string pending = folder_ + PendingFileName(started, snapshot);
  fs_.Remove(pending);
  fs_.Rename(parts.run, pending);
  // The rename has to be on the disk as well before the caller commits the snapshot, or a crash
  // could leave the new snapshot without its run.
  fs_.FlushFolder(pending);
  return pending;
}

std::string HistoryStore::KeepPending(const std::string& pending, const std::string& lastPart) {
  // The path must be one from this store's folder: the folder's length is cut off to get the name.
  const std::optional<PendingName> name = ReadPendingName(pending.substr(folder_.size()));
  if (!name) throw SystemError(ProgramErrc::kFileAccess, "Path/File access error: not a pending run: " + pending);
  int sequence = 1;
  for (const HistoryRun& run : Runs()) {
    // One past the highest number in use, not the first gap: with runs 1 and 3 of that second the
    // new one gets 4, so it still sorts after them.
    if (run.time == name->started) sequence = std::max(sequence, run.sequence + 1);
  }
  std::string kept = folder_ + HistoryFileName(name->started, sequence);
  fs_.Rename(pending, kept);
  // Without a last part, last.jsonl stays as it was.
  if (!lastPart.empty()) fs_.Rename(lastPart, LastRunFile());
  fs_.FlushFolder(kept);
  // Pruning waits until the run has its final name, so that it counts towards the bounds.
  Prune();
  return kept;
}

void HistoryStore::KeepLast(const std::string& lastPart) {
  // Flushed before it replaces last.jsonl, so that a crash does not trade the old complete file
  // for an unfinished one.
  fs_.FlushToDisk(lastPart);
  fs_.Rename(lastPart, LastRunFile());
  fs_.FlushFolder(LastRunFile());
}

void HistoryStore::Discard(const Parts& parts, const std::string& pending) noexcept {
  // An empty path means there is no such file to remove.
  if (!parts.run.empty()) fs_.Remove(parts.run);
  if (!parts.last.empty()) fs_.Remove(parts.last);
  if (!pending.empty()) fs_.Remove(pending);
}

void HistoryStore::SettlePending(const std::function<std::optional<FileFingerprint>()>& snapshot) {
  // The outer optional tells whether the snapshot was asked for, the inner one whether the drive
  // has one. Without a snapshot no entry can match, and the pending ones are removed.
  std::optional<std::optional<FileFingerprint>> now;  // asked once, when needed
  const std::vector<OwnEntry> entries = fs_.ListOwnFolder(folder_);
  const bool haveLast = std::any_of(entries.begin(), entries.end(),
                                    [](const OwnEntry& e) { return e.regular && e.name == kLastPartName; });
  for (const OwnEntry& entry : entries) {
    const std::optional<PendingName> pending = ReadPendingName(entry.name);
    if (!pending || !entry.regular) continue;
    if (!now) now = snapshot();
    const std::string path = folder_ + entry.name;
    if (*now && **now == pending->snapshot) {
      // The snapshot was committed with it: the run is kept, as the run
      // would have kept it.
      KeepPending(path, haveLast ? folder_ + std::string(kLastPartName) : std::string());
    } else {
      fs_.Remove(path);
    }
  }
}

void HistoryStore::Prune(std::size_t maxRuns, std::uint64_t maxBytes) {
  std::vector<HistoryRun> runs = Runs();
  std::uint64_t total = 0;
  for (const HistoryRun& run : runs) total += run.bytes;
  std::size_t kept = runs.size();
  for (const HistoryRun& run : runs) {
    // Both bounds must hold before it stops, but one run is left even if it alone exceeds
    // maxBytes. Runs of 5, 4 and 3 bytes with bounds of 2 runs and 6 bytes: removing the first
    // leaves 2 runs and 7 bytes, removing the second leaves 3 bytes.
    if (kept <= 1 || (kept <= maxRuns && total <= maxBytes)) break;
    fs_.Remove(run.path);
    total -= run.bytes;
    --kept;
  }
}

std::string MakeAutomaticReport(FileSystem& fs, const std::string& homePath, char driveLetter, std::int64_t now,
                                std::size_t keep) {
  const std::string folder = ReportsFolder(homePath);
  fs.MakeOwnFolder(folder);
  const char letter = LowerLetter(driveLetter);
  // The drive's earlier reports, oldest first.
  std::vector<std::pair<std::pair<std::int64_t, int>, std::string>> earlier;
  for (const OwnEntry& entry : fs.ListOwnFolder(folder)) {
    const auto key = ReportKey(entry.name, letter);
    if (key && entry.regular) earlier.emplace_back(*key, entry.name);
  }
  std::sort(earlier.begin(), earlier.end());
  // Makes room for the new report too: with 200 earlier ones and keep 200, one goes. Adding keep
  // to i, rather than subtracting it from the size, avoids unsigned wrap-around when there are
  // fewer.
  for (std::size_t i = 0; i + keep <= earlier.size(); ++i) fs.Remove(folder + earlier[i].second);

  const CivilTime t = ToLocalTime(now);
  char stem[48];
  std::snprintf(stem, sizeof stem, "%c-%04d-%02d-%02d-%02d%02d%02d", letter, t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  int sequence = 1;
  for (const auto& [key, name] : earlier) {
    // The list still holds the names just removed, so the new number is above theirs as well.
    if (name.starts_with(stem) && ReportKey(name, letter)) sequence = std::max(sequence, key.second + 1);
  }
  std::string path = folder + stem + (sequence > 1 ? "-" + std::to_string(sequence) : std::string()) + ".rpt";
  // Creating the file claims the name; the caller gets the path, not an open stream.
  std::fclose(fs.OpenFile(path, FileUse::CreateOwn));
  return path;
}

std::optional<FileFingerprint> FingerprintOf(FileSystem& fs, const std::string& path) {
  std::FILE* file = nullptr;
  try {
    file = fs.OpenFile(path, FileUse::ReadOwn);
  } catch (const SystemError& e) {
    // Only a missing file counts as no fingerprint; any other failure to open is passed on.
    if (e.Code() == std::errc::no_such_file_or_directory) return std::nullopt;
    throw;
  }
  Fingerprinter fingerprint;
  std::string buffer(std::size_t{1} << 20, '\0');
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
    // fread returns 0 at the end and on an error alike; ferror tells them apart after the loop.
    if (n == 0) break;
    fingerprint.Add(std::string_view(buffer.data(), n));
  }
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may change errno.
  const int err = errno;
  std::fclose(file);
  if (failed) throw ErrnoError(err != 0 ? err : EIO, path);
  return fingerprint.Result();
}

}  // namespace quarro
