// The settings file "bstr.bin" in the program folder: one 25-byte record,
// little-endian and packed: the sound flag (1 byte; 1 is on, anything else
// off), the top and left margins (8 bytes each: inches x 10,000, signed) and
// 8 reserved bytes that are written back exactly as they were read.
//
// It is one of the program's own files: created private to the user (0600;
// a wider mode is narrowed when it is opened), and refused with a
// SystemError when a link, a FIFO, a device or a folder stands in its place.
// These checks are made on the name before it is opened, with the standard
// library alone.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/drive_names.h"

namespace quarro {

inline constexpr std::size_t kSettingsRecordSize = 25;
inline constexpr std::int64_t kMarginScale = 10000;  // margins are fixed-point with 4 decimals

struct SettingsRec {
  std::uint8_t SoundFlag = 0;
  std::int64_t TopMarg = 0;   // inches x 10,000
  std::int64_t LeftMarg = 0;  // inches x 10,000
  std::array<std::uint8_t, 8> Reserved{};
  friend bool operator==(const SettingsRec&, const SettingsRec&) = default;
};

std::array<std::uint8_t, kSettingsRecordSize> EncodeSettings(const SettingsRec& rec);
// Reads as many bytes as there are (up to 25); fields past them read as zero.
SettingsRec DecodeSettings(const std::uint8_t* bytes, std::size_t count);

// Reads the record from the file, creating the file empty when it does not
// exist. A missing or short file gives zeros for what it lacks. Throws
// SystemError when the file can be neither read nor created.
SettingsRec LoadSettings(const std::string& settingsPath);

// Reloads the record from the file into `rec` (all four fields), sets its
// sound flag to 1 or 0 and writes the 25 bytes back over the first 25 bytes
// of the file; the rest of a longer file stays as it was. Throws SystemError.
void StoreSoundFlag(const std::string& settingsPath, bool on, SettingsRec& rec);

// Writes the margins of `rec` into the file, keeping the stored sound flag
// and reserved bytes; `rec` takes the stored flag and reserved bytes. Throws
// SystemError.
void StoreMargins(const std::string& settingsPath, SettingsRec& rec);

}  // namespace quarro
