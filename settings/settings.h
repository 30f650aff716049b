// The settings file "bstr.bin" in the program folder: one 25-byte record,
// little-endian and packed: the sound flag (1 byte; 1 is on, anything else
// off), the top and left margins (8 bytes each: inches x 10,000, signed) and
// 8 reserved bytes that are written back exactly as they were read.
//
// It is one of the program's own files, opened through the program's file
// system: created private to the user (0600; a wider mode is narrowed when
// it is opened), and refused with a SystemError when a link, a FIFO, a
// device or a folder stands in its place.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/drive_names.h"
#include "platform/api/file_system.h"

namespace quarro {

inline constexpr std::size_t kSettingsRecordSize = 25;
inline constexpr std::int64_t kMarginScale = 10000;  // margins are fixed-point with 4 decimals

struct SettingsRec {
  std::uint8_t soundOn = 0;
  std::int64_t topMargin = 0;   // inches x 10,000
  std::int64_t leftMargin = 0;  // inches x 10,000
  std::array<std::uint8_t, 8> Reserved{};
  friend bool operator==(const SettingsRec&, const SettingsRec&) = default;
};

// A margin moves every printed line by as much, from the top or the left of
// the page's printable area. One as large as the page's height (top) or
// width (left) in either direction leaves nothing on the page to print. The
// pages printed on are Letter (8.5 x 11 inches) and A4 (8.27 x 11.69): the
// bounds are the widest and the tallest of them, so that no margin the
// printer options dialog takes for either page is refused on reading. A
// negative margin within them is kept, as the record has always taken it:
// the lines begin above or left of the printable area, and what falls within
// it is printed.
inline constexpr std::int64_t kWidestPage = 85000;    // 8.5 inches, Letter
inline constexpr std::int64_t kTallestPage = 116929;  // 297 mm, A4

// Whether both margins lie within the page: |top| below kTallestPage and
// |left| below kWidestPage.
bool MarginsOnThePage(std::int64_t topMarg, std::int64_t leftMarg);

std::array<std::uint8_t, kSettingsRecordSize> EncodeSettings(const SettingsRec& rec);
// Reads as many bytes as there are (up to 25); fields past them read as zero.
SettingsRec DecodeSettings(const std::uint8_t* bytes, std::size_t count);

// Reads the record from the file, creating the file empty when it does not
// exist. A missing or short file gives zeros for what it lacks. Margins off
// the page (a damaged or foreign file) are not taken: the record gets the
// defaults, 0 as a missing file gives, the file stays as it is, and
// `problem`, when given, says so ("The margins in FILE are outside the page
// (top 123456.0000 in, left 0.5000 in); the defaults are used."); it is
// emptied otherwise. Throws SystemError when the file can be neither read
// nor created.
SettingsRec LoadSettings(FileSystem& fs, const std::string& settingsPath, std::string* problem = nullptr);

// Reloads the record from the file into `rec` (all four fields, margins off
// the page as the defaults, as LoadSettings reads them), sets its sound flag
// to 1 or 0 and writes the flag back; every other byte of the file stays as
// it was. Throws SystemError.
void StoreSoundSetting(FileSystem& fs, const std::string& settingsPath, bool on, SettingsRec& rec);

// Writes the margins of `rec` into the file, keeping the stored sound flag
// and reserved bytes; `rec` takes the stored flag and reserved bytes. Throws
// SystemError.
void StoreMargins(FileSystem& fs, const std::string& settingsPath, SettingsRec& rec);

}  // namespace quarro
