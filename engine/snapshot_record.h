// The snapshot record: one line per file with its size, its 20-character
// date-time text, its folder (ending in a backslash) and its name, e.g.
//   3072,"1/5/98 3:04:05 PM   ","c:\beta\","e.txt"
// Records stand in the walk's order; the file has no header and no trailer.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "engine/text_file.h"

namespace quarro {

struct SnapshotRecord {
  std::int64_t size = 0;
  std::string stamp;
  std::string dir;
  std::string name;
};

inline constexpr size_t kStampWidth = 20;

// The largest size a record may carry; a larger or a negative one is damage.
// The walk records a file the system calls larger (a sparse file's size can
// be made anything) at this size, so that it never writes what it would
// refuse to read back.
inline constexpr std::int64_t kMaxRecordSize = std::int64_t{1} << 62;

constexpr std::int64_t RecordableSize(std::int64_t size) noexcept {
  return size < 0 ? 0 : size > kMaxRecordSize ? kMaxRecordSize : size;
}

// A byte total plus `bytes`: stops at the largest or smallest whole number
// instead of wrapping around.
constexpr std::int64_t AddBytes(std::int64_t total, std::int64_t bytes) noexcept {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  if (bytes > 0 && total > kMax - bytes) return kMax;
  if (bytes < 0 && total < kMin - bytes) return kMin;
  return total + bytes;
}

// A date-time text filled with blanks to 20 characters; a longer text is kept
// whole, so the same moment always gives the same stored text.
std::string PadStamp(std::string_view text);

// Writes one record. The texts must hold no double quote and no line break
// (the listing substitutes them).
void WriteRecord(TextWriter& out, std::int64_t size, std::string_view stamp, std::string_view dir,
                 std::string_view name);

enum class RecordRead {
  Ok,
  Damaged,  // the file ends inside the record, a field is not of its kind, or the size is out of range
};

// Reads the next record. Call only while the reader is not at its end.
RecordRead ReadRecord(TextReader& in, SnapshotRecord& record);

}  // namespace quarro
