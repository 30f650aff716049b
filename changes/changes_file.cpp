#include "changes/changes_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/snapshot_record.h"
#include "engine/text_order.h"
#include "platform/api/error.h"
#include "platform/date_time_pattern.h"

namespace quarro {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<std::string_view, 6> kKindNames = {"added", "deleted", "grew", "shrunk", "retimed", "moved"};
// The kind of a line that gives a folder's change on the disk.
constexpr std::string_view kDiskKindName = "disk";

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The file's real path, from the drive's root and the recorded folder text:
// "c:\usr\lib\" below the root "/" is "/usr/lib/". A text holding the
// substitute character may stand for another name, so it gives no path.
std::string RealPath(const std::string& root, std::string_view folder, std::string_view name) {
  if (HoldsSubstitute(folder) || HoldsSubstitute(name)) return {};
  const size_t afterDrive = folder.find('\\');
  if (afterDrive == std::string_view::npos) return {};
#if defined(_WIN32)
  constexpr char kSeparator = '\\';
#else
  constexpr char kSeparator = '/';
#endif
  std::string path = root;
  if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += kSeparator;
  for (const char c : folder.substr(afterDrive + 1)) path += c == '\\' ? kSeparator : c;
  path.append(name);
  return path;
}

std::optional<std::int64_t> ReadStamp(const RegionalSettings& regional, std::string_view stamp) {
  if (stamp.empty()) return std::nullopt;
  return regional.ReadDateTimeText(stamp);
}

std::string Dump(const Json& object) {
  // Names are not always valid UTF-8; a JSON text must be.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Appends a JSON string. Printable ASCII needs only its quotes and
// backslashes escaped; any other text (control characters, bytes above
// 0x7e) is left to the JSON library, which also replaces bytes that are not
// UTF-8. Both give the same text for the same string.
void AppendString(std::string& out, std::string_view text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
  if (!plain) {
    out += Dump(Json(text));
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

void AppendKey(std::string& out, std::string_view key) {
  out += ",\"";
  out += key;
  out += "\":";
}

// A time in the file, quoted.
void AppendQuotedIsoUtc(std::string& out, std::int64_t epochSeconds) {
  out += '"';
  AppendIsoUtc(out, epochSeconds);
  out += '"';
}

// Fills a change record or a summary from one line's events, without
// building the line's object.
class LineReader final : public nlohmann::json_sax<Json> {
 public:
  enum class Found { Nothing, Change, Disk, Summary };

  void Start(ChangeRecord& record, RunSummary& summary) {
    record_ = &record;
    summary_ = &summary;
    depth_ = 0;
    inSummary_ = false;
    haveKind_ = false;
    disk_ = false;
    oldDiskBytes_ = newDiskBytes_ = 0;
    key_.clear();
    record.folder.clear();
    record.oldFolder.clear();
    record.name.clear();
    record.path.clear();
    record.oldPath.clear();
    record.oldTime.clear();
    record.newTime.clear();
    record.oldSize = record.newSize = 0;
    record.oldEpoch.reset();
    record.newEpoch.reset();
  }

  Found Result() const {
    if (sawSummary_) return Found::Summary;
    if (disk_) return Found::Disk;
    return haveKind_ ? Found::Change : Found::Nothing;
  }
  // A line of Found::Disk: its folder is the record's.
  void TakeDisk(DiskChange& disk) const {
    disk.folder.swap(record_->folder);
    disk.oldBytes = oldDiskBytes_;
    disk.newBytes = newDiskBytes_;
  }
  void ResetSummaryFlag() { sawSummary_ = false; }

  bool null() override { return true; }
  bool boolean(bool value) override {
    if (inSummary_ && key_ == "complete") summary_->complete = value;
    if (inSummary_ && key_ == "disk_figures") summary_->diskFigures = value;
    // A damaged baseline without its record number still counts as damaged.
    if (inSummary_ && key_ == "baseline_damaged" && value && !summary_->baselineDamagedAt) {
      summary_->baselineDamagedAt = 0;
    }
    return true;
  }
  bool number_integer(number_integer_t value) override { return Number(static_cast<std::int64_t>(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Number(static_cast<std::int64_t>(value)); }
  bool number_float(number_float_t value, const string_t& /*text*/) override {
    if (inSummary_ && key_ == "duration_seconds") summary_->durationSeconds = value;
    return true;
  }
  bool string(string_t& value) override {
    if (inSummary_) {
      SummaryText(value);
    } else if (depth_ == 1) {
      ChangeText(value);
    }
    return true;
  }
  bool binary(binary_t& /*value*/) override { return true; }
  bool start_object(std::size_t /*elements*/) override {
    ++depth_;
    if (depth_ == 2 && key_ == "summary") {
      inSummary_ = true;
      sawSummary_ = true;
      *summary_ = RunSummary{};
    }
    return true;
  }
  bool key(string_t& value) override {
    key_ = value;
    return true;
  }
  bool end_object() override {
    if (depth_ == 2) inSummary_ = false;
    --depth_;
    return true;
  }
  bool start_array(std::size_t /*elements*/) override {
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::detail::exception& /*ex*/) override {
    return false;
  }

 private:
  bool Number(std::int64_t value) {
    if (inSummary_) {
      SummaryNumber(value);
    } else if (depth_ == 1) {
      if (key_ == "old_size") record_->oldSize = value;
      else if (key_ == "new_size") record_->newSize = value;
      else if (key_ == "old_disk_bytes") oldDiskBytes_ = value;
      else if (key_ == "new_disk_bytes") newDiskBytes_ = value;
    }
    return true;
  }

  void ChangeText(string_t& value) {
    if (key_ == "kind") {
      const std::optional<ChangeKind> kind = KindFromName(value);
      haveKind_ = kind.has_value();
      disk_ = value == kDiskKindName;
      if (kind) record_->kind = *kind;
    } else if (key_ == "folder") {
      record_->folder.swap(value);
    } else if (key_ == "old_folder") {
      record_->oldFolder.swap(value);
    } else if (key_ == "name") {
      record_->name.swap(value);
    } else if (key_ == "path") {
      record_->path.swap(value);
    } else if (key_ == "old_path") {
      record_->oldPath.swap(value);
    } else if (key_ == "old_time") {
      record_->oldTime.swap(value);
    } else if (key_ == "new_time") {
      record_->newTime.swap(value);
    } else if (key_ == "old_time_iso") {
      record_->oldEpoch = ReadIsoTime(value);
    } else if (key_ == "new_time_iso") {
      record_->newEpoch = ReadIsoTime(value);
    }
  }

  void SummaryText(string_t& value) {
    RunSummary& s = *summary_;
    if (key_ == "drive") s.drive.swap(value);
    else if (key_ == "root") s.root.swap(value);
    else if (key_ == "run") s.kind = ParseRunKind(value).value_or(RunKind::Update);
    else if (key_ == "snapshot_before") s.snapshotBefore = ReadIsoTime(value);
    else if (key_ == "snapshot_after") s.snapshotAfter = ReadIsoTime(value);
    else if (key_ == "started") s.started = ReadIsoTime(value).value_or(0);
  }

  void SummaryNumber(std::int64_t value) {
    RunSummary& s = *summary_;
    if (key_ == "added_bytes") s.addedBytes = value;
    else if (key_ == "deleted_bytes") s.deletedBytes = value;
    else if (key_ == "changed_bytes") s.changedBytes = value;
    else if (key_ == "net_bytes") s.netBytes = value;
    else if (key_ == "added_files") s.addedFiles = value;
    else if (key_ == "deleted_files") s.deletedFiles = value;
    else if (key_ == "grew_files") s.grewFiles = value;
    else if (key_ == "shrunk_files") s.shrunkFiles = value;
    else if (key_ == "retimed_files") s.retimedFiles = value;
    else if (key_ == "moved_files") s.movedFiles = value;
    else if (key_ == "duration_seconds") s.durationSeconds = static_cast<double>(value);
    else if (key_ == "baseline_damaged_record") s.baselineDamagedAt = value;
    else if (key_ == "disk_net_bytes") s.diskNetBytes = value;
    else if (key_ == "excluded_folders") s.excludedFolders = value;
    else if (key_ == "excluded_files") s.excludedFiles = value;
    else if (key_ == "excluded_bytes") s.excludedBytes = value;
    else if (key_ == "excluded_old_files") s.excludedOldFiles = value;
    else if (key_ == "excluded_old_bytes") s.excludedOldBytes = value;
  }

  ChangeRecord* record_ = nullptr;
  RunSummary* summary_ = nullptr;
  int depth_ = 0;
  bool inSummary_ = false;
  bool sawSummary_ = false;
  bool haveKind_ = false;
  bool disk_ = false;  // a folder's change on the disk
  std::int64_t oldDiskBytes_ = 0, newDiskBytes_ = 0;
  std::string key_;
};

[[noreturn]] void ThrowRead(const std::string& path, int error) {
  if (error == 0) error = EIO;
  throw SystemError(std::error_code(error, std::generic_category()),
                    "cannot read the changes file " + path + ": " + std::strerror(error));
}

// An open changes file, closed when it goes.
class InputFile {
 public:
  explicit InputFile(const ChangesSource& source) : path_(source.path) {
    if (source.fs != nullptr) {
      file_ = source.fs->OpenFile(source.path, FileUse::ReadOwn);  // a regular file, never through a link
    } else {
      RequireRegularFile(source.path);
      file_ = std::fopen(source.path.c_str(), "rb");
      if (file_ == nullptr) ThrowRead(path_, errno);
    }
    const long long size = Size();
    if (size > static_cast<long long>(kMostChangesFileBytes)) {
      throw SystemError(std::errc::file_too_large,
                        "cannot read the changes file " + path_ + ": it is larger than 1 GB, which no changes file is");
    }
  }
  ~InputFile() { std::fclose(file_); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::FILE* Get() const { return file_; }
  const std::string& Path() const { return path_; }
  long long Size() const {
    if (std::fseek(file_, 0, SEEK_END) != 0) ThrowRead(path_, errno);
    const long long size = std::ftell(file_);
    if (size < 0 || std::fseek(file_, 0, SEEK_SET) != 0) ThrowRead(path_, errno);
    return size;
  }

 private:
  // A FIFO or a device in place of a changes file would hold the reader
  // forever, or feed it without end.
  static void RequireRegularFile(const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
      throw SystemError(std::errc::no_such_file_or_directory,
                        "cannot read the changes file " + path + ": " + std::strerror(ENOENT));
    }
    if (!std::filesystem::is_regular_file(status)) {
      throw SystemError(ProgramErrc::kFileAccess,
                        "cannot read the changes file " + path + ": it is not a regular file");
    }
  }

  std::string path_;
  std::FILE* file_ = nullptr;
};

[[noreturn]] void ThrowLongLine(const std::string& path) {
  throw SystemError(std::errc::value_too_large,
                    "cannot read the changes file " + path + ": it has a line longer than 1 MB, which no change is");
}

// Reads every line of the file in large pieces, handing each to `onLine`.
template <class OnLine>
void ForEachLine(const ChangesSource& source, OnLine onLine) {
  const InputFile in(source);
  std::string buffer;
  std::string carry;
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  buffer.resize(kPiece);
  std::uint64_t total = 0;
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, kPiece, in.Get());
    if (got == 0) break;
    // A file that grows while it is read is bounded too.
    total += got;
    if (total > kMostChangesFileBytes) {
      throw SystemError(std::errc::file_too_large, "cannot read the changes file " + in.Path() +
                                                       ": it is larger than 1 GB, which no changes file is");
    }
    std::string_view piece(buffer.data(), got);
    std::size_t start = 0;
    for (std::size_t nl = piece.find('\n'); nl != std::string_view::npos; nl = piece.find('\n', start)) {
      if (carry.empty()) {
        if (nl - start > kMostChangesLineBytes) ThrowLongLine(in.Path());
        onLine(piece.substr(start, nl - start));
      } else {
        carry.append(piece.substr(start, nl - start));
        if (carry.size() > kMostChangesLineBytes) ThrowLongLine(in.Path());
        onLine(std::string_view(carry));
        carry.clear();
      }
      start = nl + 1;
    }
    carry.append(piece.substr(start));
    if (carry.size() > kMostChangesLineBytes) ThrowLongLine(in.Path());
  }
  if (std::ferror(in.Get()) != 0) ThrowRead(in.Path(), errno);
  if (!carry.empty()) onLine(std::string_view(carry));
}

}  // namespace

std::string_view KindName(ChangeKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::optional<ChangeKind> KindFromName(std::string_view name) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == name) return static_cast<ChangeKind>(i);
  }
  return std::nullopt;
}

namespace {

void AppendDigits(std::string& out, int value, int count) {
  char digits[8];
  for (int i = count - 1; i >= 0; --i, value /= 10) digits[i] = static_cast<char>('0' + value % 10);
  out.append(digits, static_cast<std::size_t>(count));
}

}  // namespace

void AppendIsoUtc(std::string& out, std::int64_t epochSeconds, IsoForm form) {
  const CivilTime t = ToUtcTime(epochSeconds);
  const bool extended = form == IsoForm::Extended;
  if (t.year >= 0 && t.year <= 9999) {
    AppendDigits(out, t.year, 4);
  } else {  // a time no file has: the year with its sign and all its digits
    char year[16];
    std::snprintf(year, sizeof year, "%04d", t.year);
    out += year;
  }
  if (extended) out += '-';
  AppendDigits(out, t.month, 2);
  if (extended) out += '-';
  AppendDigits(out, t.day, 2);
  out += 'T';
  AppendDigits(out, t.hour, 2);
  if (extended) out += ':';
  AppendDigits(out, t.minute, 2);
  if (extended) out += ':';
  AppendDigits(out, t.second, 2);
  out += 'Z';
}

std::string IsoUtc(std::int64_t epochSeconds) {
  std::string text;
  AppendIsoUtc(text, epochSeconds);
  return text;
}

namespace {

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<std::int64_t> ReadIsoTime(std::string_view text) {
  const auto digits = [&text](std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + (text[i] - '0');
    }
    return true;
  };
  CivilTime t;
  if (!digits(0, 4, t.year) || text.size() < 10 || text[4] != '-' || !digits(5, 2, t.month) || text[7] != '-' ||
      !digits(8, 2, t.day)) {
    return std::nullopt;
  }
  // A day the month does not have is refused, never rolled into the next.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month)) return std::nullopt;
  if (text.size() == 10) return FromUtcTime(t);
  if (text.size() < 20 || (text[10] != 'T' && text[10] != ' ') || !digits(11, 2, t.hour) || text[13] != ':' ||
      !digits(14, 2, t.minute) || text[16] != ':' || !digits(17, 2, t.second)) {
    return std::nullopt;
  }
  if (t.hour > 23 || t.minute > 59 || t.second > 60) return std::nullopt;
  std::string_view zone = text.substr(19);
  if (zone == "Z") return FromUtcTime(t);
  int zh = 0, zm = 0;
  if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return std::nullopt;
  text = zone;
  if (!digits(1, 2, zh) || !digits(4, 2, zm)) return std::nullopt;
  const std::int64_t offset = (std::int64_t{zh} * 3600 + std::int64_t{zm} * 60) * (zone[0] == '-' ? -1 : 1);
  return FromUtcTime(t) - offset;
}

ChangesWriter::ChangesWriter(std::string rootPath, const RegionalSettings& regional, FileSystem& fs,
                             std::string spillPath)
    : root_(std::move(rootPath)), regional_(regional), spill_(fs, std::move(spillPath)) {}

void ChangesWriter::Changed(const ChangeNote& note) {
  RunSummary& c = counts_;
  switch (note.kind) {
    case ChangeKind::Added:
      ++c.addedFiles;
      c.addedBytes = AddBytes(c.addedBytes, note.newSize);
      break;
    case ChangeKind::Deleted:
      ++c.deletedFiles;
      c.deletedBytes = AddBytes(c.deletedBytes, note.oldSize);
      break;
    case ChangeKind::Grew: ++c.grewFiles; break;
    case ChangeKind::Shrunk: ++c.shrunkFiles; break;
    case ChangeKind::Retimed: ++c.retimedFiles; break;
    case ChangeKind::Moved: break;  // the merge notes a move as its two changes
  }
  if (note.kind == ChangeKind::Grew || note.kind == ChangeKind::Shrunk) {
    c.changedBytes = AddBytes(c.changedBytes, note.newSize - note.oldSize);
  }
  spill_.Add(note);
}

void ChangesWriter::WriteChanges() {
  written_ = true;
  counts_.movedFiles = spill_.Replay([this](const ChangeNote& note) { WriteChange(note); });
  spill_.Remove();
}

void ChangesWriter::WriteFoundQuietly() noexcept {
  if (written_) return;
  try {
    WriteChanges();
  } catch (...) {
    // The run has failed already; what could not be written adds nothing.
  }
}

void ChangesWriter::WriteChange(const ChangeNote& note) {
  // The line is laid out here, key by key, in the order readers may rely on
  // (docs/changes-format.md); only texts that need more than quotes and
  // backslashes escaped go through the JSON library.
  const bool moved = note.kind == ChangeKind::Moved;
  std::string& line = line_;
  line.clear();
  line += R"({"kind":")";
  line += KindName(note.kind);
  line += '"';
  AppendKey(line, "folder");
  AppendString(line, note.folder);
  if (moved) {
    AppendKey(line, "old_folder");
    AppendString(line, note.oldFolder);
  }
  AppendKey(line, "name");
  AppendString(line, note.name);
  if (const std::string path = RealPath(root_, note.folder, note.name); !path.empty()) {
    AppendKey(line, "path");
    AppendString(line, path);
  }
  if (const std::string path = moved ? RealPath(root_, note.oldFolder, note.name) : std::string(); !path.empty()) {
    AppendKey(line, "old_path");
    AppendString(line, path);
  }
  if (note.kind != ChangeKind::Added) {
    AppendKey(line, "old_size");
    AppendInteger(line, note.oldSize);
  }
  if (note.kind != ChangeKind::Deleted) {
    AppendKey(line, "new_size");
    AppendInteger(line, note.newSize);
  }
  if (const std::string_view old = WithoutTrailingBlanks(note.oldStamp); !old.empty()) {
    AppendKey(line, "old_time");
    AppendString(line, old);
    if (const std::optional<std::int64_t> moment = ReadStamp(regional_, note.oldStamp);
        moment && IsCalendarTime(*moment)) {
      AppendKey(line, "old_time_iso");
      AppendQuotedIsoUtc(line, *moment);
    }
  }
  if (const std::string_view now = WithoutTrailingBlanks(note.newStamp); !now.empty()) {
    AppendKey(line, "new_time");
    AppendString(line, now);
    if (const std::optional<std::int64_t> moment = note.newTime ? note.newTime : ReadStamp(regional_, note.newStamp);
        moment && IsCalendarTime(*moment)) {
      AppendKey(line, "new_time_iso");
      AppendQuotedIsoUtc(line, *moment);
    }
  }
  line += '}';
  WriteLine();
}

void ChangesWriter::DiskChanged(std::string_view folder, std::int64_t oldBytes, std::int64_t newBytes) {
  // The folder lines follow every change line.
  if (!written_) WriteChanges();
  counts_.diskNetBytes = AddBytes(counts_.diskNetBytes, AddBytes(newBytes, -oldBytes));
  std::string& line = line_;
  line.clear();
  line += R"({"kind":")";
  line += kDiskKindName;
  line += '"';
  AppendKey(line, "folder");
  AppendString(line, folder);
  AppendKey(line, "old_disk_bytes");
  AppendInteger(line, oldBytes);
  AppendKey(line, "new_disk_bytes");
  AppendInteger(line, newBytes);
  line += '}';
  WriteLine();
}

void ChangesWriter::Finish(RunSummary summary) {
  if (!written_) WriteChanges();
  const RunSummary& c = counts_;
  summary.addedBytes = c.addedBytes;
  summary.deletedBytes = c.deletedBytes;
  summary.changedBytes = c.changedBytes;
  // Totals stop at the largest figure instead of wrapping around, as the report's do.
  summary.netBytes = AddBytes(AddBytes(c.addedBytes, -c.deletedBytes), c.changedBytes);
  summary.addedFiles = c.addedFiles;
  summary.deletedFiles = c.deletedFiles;
  summary.grewFiles = c.grewFiles;
  summary.shrunkFiles = c.shrunkFiles;
  summary.retimedFiles = c.retimedFiles;
  summary.diskNetBytes = summary.diskFigures ? c.diskNetBytes : 0;
  summary.movedFiles = c.movedFiles;
  counts_ = summary;

  Json s;
  s["drive"] = summary.drive;
  s["root"] = summary.root;
  s["run"] = RunKindText(summary.kind);
  s["snapshot_before"] = summary.snapshotBefore ? Json(IsoUtc(*summary.snapshotBefore)) : Json(nullptr);
  s["snapshot_after"] = summary.snapshotAfter ? Json(IsoUtc(*summary.snapshotAfter)) : Json(nullptr);
  s["started"] = IsoUtc(summary.started);
  s["duration_seconds"] = summary.durationSeconds;
  s["complete"] = summary.complete;
  s["baseline_damaged"] = summary.baselineDamagedAt.has_value();
  if (summary.baselineDamagedAt) s["baseline_damaged_record"] = *summary.baselineDamagedAt;
  s["added_bytes"] = summary.addedBytes;
  s["deleted_bytes"] = summary.deletedBytes;
  s["changed_bytes"] = summary.changedBytes;
  s["net_bytes"] = summary.netBytes;
  s["added_files"] = summary.addedFiles;
  s["deleted_files"] = summary.deletedFiles;
  s["grew_files"] = summary.grewFiles;
  s["shrunk_files"] = summary.shrunkFiles;
  s["retimed_files"] = summary.retimedFiles;
  s["moved_files"] = summary.movedFiles;
  s["disk_figures"] = summary.diskFigures;
  if (summary.diskFigures) s["disk_net_bytes"] = summary.diskNetBytes;
  s["excluded_folders"] = summary.excludedFolders;
  s["excluded_files"] = summary.excludedFiles;
  s["excluded_bytes"] = summary.excludedBytes;
  s["excluded_old_files"] = summary.excludedOldFiles;
  s["excluded_old_bytes"] = summary.excludedOldBytes;
  Json line;
  line["summary"] = std::move(s);
  line_ = Dump(line);
  WriteLine();
}

void ChangesWriter::WriteLine() {
  line_ += '\n';
  for (TextWriter* out : outputs_) out->Write(line_);
}

namespace {

// Reads a JSON string's text at the start of `line` up to its closing quote
// (which it takes away with it), when its only escapes are \\ and \"; false
// for any other.
bool ReadPlainString(std::string_view& line, std::string& out) {
  out.clear();
  for (;;) {
    const std::size_t at = line.find_first_of("\\\"");
    if (at == std::string_view::npos) return false;
    out.append(line.substr(0, at));
    if (line[at] == '"') {
      line.remove_prefix(at + 1);
      return true;
    }
    if (at + 1 >= line.size() || (line[at + 1] != '\\' && line[at + 1] != '"')) return false;
    out += line[at + 1];
    line.remove_prefix(at + 2);
  }
}

// Reads the kind, the folder (a moved file's old folder too) and the two
// sizes from a line as ChangesWriter lays it out: "kind" first, "folder"
// next, "old_folder" after it, the sizes further on. Any other line (another
// layout, an escape other than \\ or \" in a folder) gives false, and the
// JSON parser reads it instead. A quote that ends a string is never escaped
// and one inside a string always is, so "old_size": can only be the key
// itself.
bool ReadOwnLayout(std::string_view line, ChangeRecord& record) {
  constexpr std::string_view kKind = R"({"kind":")";
  constexpr std::string_view kFolder = R"(","folder":")";
  constexpr std::string_view kOldFolder = R"(,"old_folder":")";
  if (!line.starts_with(kKind) || !line.ends_with('}')) return false;
  line.remove_prefix(kKind.size());
  const std::size_t kindEnd = line.find('"');
  if (kindEnd == std::string_view::npos) return false;
  const std::optional<ChangeKind> kind = KindFromName(line.substr(0, kindEnd));
  line.remove_prefix(kindEnd);
  if (!kind || !line.starts_with(kFolder)) return false;
  line.remove_prefix(kFolder.size());
  if (!ReadPlainString(line, record.folder)) return false;
  record.oldFolder.clear();
  if (*kind == ChangeKind::Moved) {
    if (!line.starts_with(kOldFolder)) return false;
    line.remove_prefix(kOldFolder.size());
    if (!ReadPlainString(line, record.oldFolder)) return false;
  }
  const auto number = [line](std::string_view key, std::int64_t& value) {
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos) return false;
    const char* begin = line.data() + at + key.size();
    return std::from_chars(begin, line.data() + line.size(), value).ec == std::errc();
  };
  record.kind = *kind;
  record.oldSize = record.newSize = 0;
  if (*kind != ChangeKind::Added && !number(R"("old_size":)", record.oldSize)) return false;
  if (*kind != ChangeKind::Deleted && !number(R"("new_size":)", record.newSize)) return false;
  record.name.clear();
  record.path.clear();
  record.oldPath.clear();
  record.oldTime.clear();
  record.newTime.clear();
  record.oldEpoch.reset();
  record.newEpoch.reset();
  return true;
}

std::optional<RunSummary> ReadLines(const ChangesSource& source,
                                    const std::function<void(const ChangeRecord&)>& onChange, bool sizesOnly,
                                    const std::function<void(const DiskChange&)>* onDisk = nullptr) {
  ChangeRecord record;
  DiskChange disk;
  RunSummary summary, last;
  bool haveSummary = false;
  LineReader reader;
  ForEachLine(source, [&](std::string_view line) {
    if (line.empty()) return;
    if (sizesOnly && ReadOwnLayout(line, record)) {
      onChange(record);
      return;
    }
    reader.ResetSummaryFlag();
    reader.Start(record, summary);
    if (!Json::sax_parse(line, &reader)) return;
    switch (reader.Result()) {
      case LineReader::Found::Change: onChange(record); break;
      case LineReader::Found::Disk:
        if (onDisk != nullptr) {
          reader.TakeDisk(disk);
          (*onDisk)(disk);
        }
        break;
      case LineReader::Found::Summary:
        last = summary;
        haveSummary = true;
        break;
      case LineReader::Found::Nothing: break;
    }
  });
  if (!haveSummary) return std::nullopt;
  return last;
}

}  // namespace

std::optional<RunSummary> ReadChangesFile(const ChangesSource& source,
                                          const std::function<void(const ChangeRecord&)>& onChange) {
  return ReadLines(source, onChange, false);
}

std::optional<RunSummary> ReadChangeSizes(const ChangesSource& source,
                                          const std::function<void(const ChangeRecord&)>& onChange) {
  return ReadLines(source, onChange, true);
}

std::optional<RunSummary> ReadChangeSizes(const ChangesSource& source,
                                          const std::function<void(const ChangeRecord&)>& onChange,
                                          const std::function<void(const DiskChange&)>& onDisk) {
  return ReadLines(source, onChange, true, &onDisk);
}

std::optional<RunSummary> ReadSummary(const ChangesSource& source) {
  const InputFile in(source);
  const long long size = in.Size();
  // A summary line is a few hundred bytes; its drive and root texts may make
  // it longer, up to the longest line a reader takes.
  constexpr long long kLongest = static_cast<long long>(kMostChangesLineBytes);
  for (long long tail = 4096;; tail *= 16) {
    const long long from = size > tail ? size - tail : 0;
    if (std::fseek(in.Get(), static_cast<long>(from), SEEK_SET) != 0) ThrowRead(in.Path(), errno);
    std::string text(static_cast<std::size_t>(size - from), '\0');
    if (std::fread(text.data(), 1, text.size(), in.Get()) != text.size()) ThrowRead(in.Path(), errno);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t start = text.rfind('\n');
    if (start == std::string::npos && from > 0) {
      if (tail > kLongest) ThrowLongLine(in.Path());
      continue;  // the line starts further back
    }
    const std::string_view line = std::string_view(text).substr(start == std::string::npos ? 0 : start + 1);
    if (line.size() > kMostChangesLineBytes) ThrowLongLine(in.Path());
    ChangeRecord record;
    RunSummary summary;
    LineReader reader;
    reader.Start(record, summary);
    if (Json::sax_parse(line, &reader) && reader.Result() == LineReader::Found::Summary) return summary;
    return std::nullopt;
  }
}

}  // namespace quarro
