#include "settings/settings.h"

#include <cerrno>
#include <cstdio>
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
  if (MarginsOnThePage(rec.topMargin, rec.leftMargin)) return {};
  std::string problem = "The margins in " + path + " are outside the page (top " + Inches(rec.topMargin) + ", left " +
                        Inches(rec.leftMargin) + "); the defaults are used.";
  rec.topMargin = 0;
  rec.leftMargin = 0;
  return problem;
}

class RecordFile {
 public:
  // Opens for reading and writing, creating the file empty (and private)
  // when it is missing; a link, FIFO, device or folder in its place is
  // refused.
  RecordFile(FileSystem& fs, const std::string& path) : path_(path), file_(fs.OpenFile(path, FileUse::UpdateOwn)) {}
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
  b[0] = rec.soundOn;
  PutInt64(&b[1], rec.topMargin);
  PutInt64(&b[9], rec.leftMargin);
  for (std::size_t i = 0; i < 8; ++i) b[17 + i] = rec.Reserved[i];
  return b;
}

SettingsRec DecodeSettings(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t b[kSettingsRecordSize] = {};
  for (std::size_t i = 0; i < count && i < kSettingsRecordSize; ++i) b[i] = bytes[i];
  SettingsRec rec;
  rec.soundOn = b[0];
  rec.topMargin = GetInt64(&b[1]);
  rec.leftMargin = GetInt64(&b[9]);
  for (std::size_t i = 0; i < 8; ++i) rec.Reserved[i] = b[17 + i];
  return rec;
}

SettingsRec LoadSettings(FileSystem& fs, const std::string& settingsPath, std::string* problem) {
  // A settings file that may be read but not written still gives its
  // settings; only the sound toggle and the margins need to write it.
  SettingsRec rec;
  std::FILE* readOnly = nullptr;
  try {
    readOnly = fs.OpenFile(settingsPath, FileUse::ReadOwn);
  } catch (const SystemError& e) {
    if (e.Code() != std::errc::no_such_file_or_directory) throw;
  }
  bool read = false;
  if (readOnly != nullptr) {
    std::uint8_t bytes[kSettingsRecordSize] = {};
    const std::size_t n = std::fread(bytes, 1, sizeof bytes, readOnly);
    read = std::ferror(readOnly) == 0;
    std::fclose(readOnly);
    if (read) rec = DecodeSettings(bytes, n);
  }
  if (!read) {
    RecordFile file(fs, settingsPath);
    rec = file.Read();
    file.Close();
  }
  std::string why = KeepMarginsOnThePage(rec, settingsPath);
  if (problem != nullptr) *problem = std::move(why);
  return rec;
}

void StoreSoundSetting(FileSystem& fs, const std::string& settingsPath, bool on, SettingsRec& rec) {
  RecordFile file(fs, settingsPath);
  SettingsRec stored = file.Read();
  stored.soundOn = on ? 1 : 0;
  file.Write(stored);
  file.Close();
  rec = stored;
  KeepMarginsOnThePage(rec, settingsPath);
}

void StoreMargins(FileSystem& fs, const std::string& settingsPath, SettingsRec& rec) {
  RecordFile file(fs, settingsPath);
  const SettingsRec stored = file.Read();
  rec.soundOn = stored.soundOn;
  rec.Reserved = stored.Reserved;
  file.Write(rec);
  file.Close();
}

}  // namespace quarro
