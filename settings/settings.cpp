#include "settings/settings.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/api/error.h"

namespace quarro {
namespace {

void PutInt64(std::uint8_t* out, std::int64_t value) {
  auto u = static_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) {
    out[i] = static_cast<std::uint8_t>(u & 0xFF);
    u >>= 8;
  }
}

std::int64_t GetInt64(const std::uint8_t* in) {
  std::uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | in[i];
  return static_cast<std::int64_t>(u);
}

namespace fs = std::filesystem;

// A margin in inches with its four decimals, whatever its size.
std::string Inches(std::int64_t margin) {
  const std::uint64_t magnitude = margin < 0 ? 0 - static_cast<std::uint64_t>(margin)
                                             : static_cast<std::uint64_t>(margin);
  const auto scale = static_cast<std::uint64_t>(kMarginScale);
  std::string fraction = std::to_string(magnitude % scale);
  fraction.insert(0, 4 - fraction.size(), '0');
  return (margin < 0 ? "-" : "") + std::to_string(magnitude / scale) + "." + fraction + " in";
}

// Margins off the page would print a document with nothing on it: the record
// gets the defaults instead, and the text why.
std::string KeepMarginsOnThePage(SettingsRec& rec, const std::string& path) {
  if (MarginsOnThePage(rec.TopMarg, rec.LeftMarg)) return {};
  std::string problem = "The margins in " + path + " are outside the page (top " + Inches(rec.TopMarg) + ", left " +
                        Inches(rec.LeftMarg) + "); the defaults are used.";
  rec.TopMarg = 0;
  rec.LeftMarg = 0;
  return problem;
}

// Throws unless the name is missing or names a regular file itself (not a
// link to one): a FIFO opened here would wait for a writer for ever.
void RequireOwnRegularFile(const std::string& path) {
  std::error_code ec;
  const fs::file_type type = fs::symlink_status(path, ec).type();
  if (ec || type == fs::file_type::not_found || type == fs::file_type::regular) return;
  const char* kind = "not a regular file";
  switch (type) {
    case fs::file_type::symlink: kind = "a link"; break;
    case fs::file_type::fifo: kind = "a FIFO"; break;
    case fs::file_type::directory: kind = "a folder"; break;
    case fs::file_type::block:
    case fs::file_type::character: kind = "a device"; break;
    default: break;
  }
  throw SystemError(ProgramErrc::kFileAccess,
                    "Path/File access error: " + path + " is " + std::string(kind) + ", not a regular file");
}

// Narrows the file to its owner when others may read or write it.
void MakePrivate(const std::string& path) {
  constexpr fs::perms kOthers = fs::perms::group_all | fs::perms::others_all;
  std::error_code ec;
  const fs::perms now = fs::status(path, ec).permissions();
  if (!ec && (now & kOthers) != fs::perms::none) fs::permissions(path, kOthers, fs::perm_options::remove, ec);
}

class RecordFile {
 public:
  // Opens for reading and writing, creating the file empty when it is missing.
  explicit RecordFile(const std::string& path) : path_(path) {
    RequireOwnRegularFile(path);
    file_ = std::fopen(path.c_str(), "r+b");
    if (file_ == nullptr && errno == ENOENT) file_ = std::fopen(path.c_str(), "w+b");
    if (file_ == nullptr) throw ErrnoError(errno, path);
    MakePrivate(path);
  }
  ~RecordFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  SettingsRec Read() {
    std::uint8_t bytes[kSettingsRecordSize] = {};
    std::rewind(file_);
    const std::size_t n = std::fread(bytes, 1, sizeof bytes, file_);
    if (n < sizeof bytes && std::ferror(file_)) throw ErrnoError(errno, path_);
    return DecodeSettings(bytes, n);
  }

  void Write(const SettingsRec& rec) {
    const auto bytes = EncodeSettings(rec);
    std::rewind(file_);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) throw ErrnoError(errno, path_);
    if (std::fflush(file_) != 0) throw ErrnoError(errno, path_);
  }

  void Close() {
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) throw ErrnoError(errno, path_);
  }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
};

}  // namespace

bool MarginsOnThePage(std::int64_t topMarg, std::int64_t leftMarg) {
  // Compared as negatives, so that the most negative value needs no sign change.
  const auto within = [](std::int64_t margin, std::int64_t bound) { return (margin < 0 ? margin : -margin) > -bound; };
  return within(topMarg, kTallestPage) && within(leftMarg, kWidestPage);
}

std::array<std::uint8_t, kSettingsRecordSize> EncodeSettings(const SettingsRec& rec) {
  std::array<std::uint8_t, kSettingsRecordSize> b{};
  b[0] = rec.SoundFlag;
  PutInt64(&b[1], rec.TopMarg);
  PutInt64(&b[9], rec.LeftMarg);
  for (std::size_t i = 0; i < 8; ++i) b[17 + i] = rec.Reserved[i];
  return b;
}

SettingsRec DecodeSettings(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t b[kSettingsRecordSize] = {};
  for (std::size_t i = 0; i < count && i < kSettingsRecordSize; ++i) b[i] = bytes[i];
  SettingsRec rec;
  rec.SoundFlag = b[0];
  rec.TopMarg = GetInt64(&b[1]);
  rec.LeftMarg = GetInt64(&b[9]);
  for (std::size_t i = 0; i < 8; ++i) rec.Reserved[i] = b[17 + i];
  return rec;
}

SettingsRec LoadSettings(const std::string& settingsPath, std::string* problem) {
  // A settings file that may be read but not written still gives its
  // settings; only the sound toggle and the margins need to write it.
  RequireOwnRegularFile(settingsPath);
  SettingsRec rec;
  bool read = false;
  if (std::FILE* readOnly = std::fopen(settingsPath.c_str(), "rb")) {
    std::uint8_t bytes[kSettingsRecordSize] = {};
    const std::size_t n = std::fread(bytes, 1, sizeof bytes, readOnly);
    read = std::ferror(readOnly) == 0;
    std::fclose(readOnly);
    if (read) rec = DecodeSettings(bytes, n);
  }
  if (!read) {
    RecordFile file(settingsPath);
    rec = file.Read();
    file.Close();
  }
  std::string why = KeepMarginsOnThePage(rec, settingsPath);
  if (problem != nullptr) *problem = std::move(why);
  return rec;
}

void StoreSoundFlag(const std::string& settingsPath, bool on, SettingsRec& rec) {
  RecordFile file(settingsPath);
  SettingsRec stored = file.Read();
  stored.SoundFlag = on ? 1 : 0;
  file.Write(stored);
  file.Close();
  rec = stored;
  KeepMarginsOnThePage(rec, settingsPath);
}

void StoreMargins(const std::string& settingsPath, SettingsRec& rec) {
  RecordFile file(settingsPath);
  const SettingsRec stored = file.Read();
  rec.SoundFlag = stored.SoundFlag;
  rec.Reserved = stored.Reserved;
  file.Write(rec);
  file.Close();
}

}  // namespace quarro
