/*
 * Turns one file's size, stamp, folder and name into a line of text and back. Reading relies on
 * what ends each item: a comma after the first three, anything else after the name.
 */
#include "engine/snapshot_record.h"

#include <charconv>

namespace quarro {
namespace {

// Trailing blanks are dropped, then every character left must belong to the number: "3072 " gives
// 3072, while "30x", an empty text or an overflowing number fails.
bool ParseWholeNumber(std::string_view text, std::int64_t& value) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

std::string PadStamp(std::string_view text) {
  std::string s(text);
  if (s.size() < kStampWidth) s.append(kStampWidth - s.size(), ' ');
  return s;
}

void WriteRecord(TextWriter& out, std::int64_t size, std::string_view stamp, std::string_view dir,
                 std::string_view name) {
  // A 64-bit number needs at most 20 characters with its sign, so the conversion cannot run out of
  // room.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, size);
  out.Write(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
  out.Write(",\"");
  out.Write(stamp);
  out.Write("\",\"");
  out.Write(dir);
  out.Write("\",\"");
  out.Write(name);
  out.Write("\"\r\n");
}

RecordRead ReadRecord(TextReader& in, SnapshotRecord& record) {
  thread_local std::string sizeText;
  ItemEnd end{};
  if (!in.ReadItem(sizeText, end) || end != ItemEnd::Comma) return RecordRead::Damaged;
  if (!ParseWholeNumber(sizeText, record.size) || record.size < 0 || record.size > kMaxRecordSize) {
    return RecordRead::Damaged;
  }
  if (!in.ReadItem(record.stamp, end) || end != ItemEnd::Comma) return RecordRead::Damaged;
  if (!in.ReadItem(record.dir, end) || end != ItemEnd::Comma) return RecordRead::Damaged;
  // A comma here would mean a fifth item. After Damaged the record may be partly overwritten.
  if (!in.ReadItem(record.name, end) || end == ItemEnd::Comma) return RecordRead::Damaged;
  return RecordRead::Ok;
}

}  // namespace quarro
