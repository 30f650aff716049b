// The snapshot record: one line per file with its size, its 20-character
// date-time text, its folder (ending in a backslash) and its name, e.g.
//   3072,"1/5/98 3:04:05 PM   ","c:\beta\","e.txt"
// Records stand in the walk's order; the file has no header and no trailer.
#pragma once

#include <cstdint>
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

// A date-time text filled with blanks to 20 characters; a longer text is kept
// whole, so the same moment always gives the same stored text.
std::string PadStamp(std::string_view text);

// Writes one record. The texts must hold no double quote and no line break
// (the listing substitutes them).
void WriteRecord(TextWriter& out, std::int64_t size, std::string_view stamp, std::string_view dir,
                 std::string_view name);

enum class RecordRead {
  Ok,
  Damaged,  // the file ends inside the record, or a field is not of its kind
};

// Reads the next record. Call only while the reader is not at its end.
RecordRead ReadRecord(TextReader& in, SnapshotRecord& record);

}  // namespace quarro
