#include "engine/text_order.h"

#include <array>
#include <cstdint>

#include "engine/case_fold.h"

namespace quarro {
namespace {

// Rank of every ASCII byte: the backslash first, then every other byte in
// byte order with upper-case letters folded onto lower case.
constexpr std::array<unsigned char, 128> MakeRanks() {
  std::array<unsigned char, 128> r{};
  for (int c = 0; c < 128; ++c) {
    r[static_cast<size_t>(c)] = static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  }
  // Rank 0 is otherwise only the NUL byte's, which never stands in a name.
  r[static_cast<size_t>('\\')] = 0;
  return r;
}

constexpr std::array<unsigned char, 128> kRank = MakeRanks();

// A byte that does not belong to a valid UTF-8 sequence ranks after every
// character, by its own value.
constexpr std::uint32_t kInvalidByteRank = 0x110000;

// The text is read as units: an ASCII byte, a character of a valid UTF-8
// sequence, or a byte that is neither. A unit's rank is its folded code point
// (Unicode simple case folding; ASCII by the table above) or, for a stray
// byte, kInvalidByteRank plus its value. `Text` is one piece of text or two
// read as one.
template <class Text>
std::uint32_t NextUnit(const Text& s, size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) {
    ++i;
    return kRank[lead];
  }
  size_t length = 0;
  std::uint32_t cp = 0;
  unsigned char low = 0x80;   // the range of the second byte: no overlong form,
  unsigned char high = 0xBF;  // no surrogate, nothing above U+10FFFF
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 0 || s.size() - i < length) {
    ++i;
    return kInvalidByteRank + lead;
  }
  for (size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (b < low || b > high) {
      ++i;
      return kInvalidByteRank + lead;
    }
    low = 0x80;
    high = 0xBF;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  i += length;
  const std::uint32_t folded = FoldCase(cp);
  return folded < 0x80 ? kRank[folded] : folded;
}

// Compares unit by unit from byte `from`, a unit boundary in both texts.
template <class Text>
int CompareUnits(const Text& a, const Text& b, size_t from) {
  size_t ia = from;
  size_t ib = from;
  while (ia < a.size() && ib < b.size()) {
    const std::uint32_t ra = NextUnit(a, ia);
    const std::uint32_t rb = NextUnit(b, ib);
    if (ra != rb) return ra < rb ? -1 : 1;
  }
  if (ia < a.size()) return 1;
  if (ib < b.size()) return -1;
  return 0;
}

// Two pieces read as one text.
struct Joined {
  std::string_view first, second;
  size_t size() const { return first.size() + second.size(); }
  char operator[](size_t i) const { return i < first.size() ? first[i] : second[i - first.size()]; }
};

}  // namespace

int CompareText(std::string_view a, std::string_view b) noexcept {
  // ASCII runs as a byte loop; the first byte outside ASCII where the texts
  // differ hands over to the unit reader, from the last point both texts
  // surely start a unit (just after an ASCII byte).
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
  const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
  // Before byte i the texts are the same but for ASCII letter case, so just
  // after the last ASCII byte before i both start a unit.
  const auto unitStart = [pa](size_t i) {
    while (i > 0 && pa[i - 1] >= 0x80) --i;
    return i;
  };
  for (size_t i = 0; i < n; ++i) {
    const unsigned char ca = pa[i];
    const unsigned char cb = pb[i];
    if (ca == cb) continue;
    if (((ca | cb) & 0x80) != 0) return CompareUnits(a, b, unitStart(i));
    const int ra = kRank[ca];
    const int rb = kRank[cb];
    if (ra != rb) return ra - rb;
  }
  if (a.size() == b.size()) return 0;
  // One text begins with the other; the longer one ranks after it unless the
  // shorter one ends inside a character the longer one completes.
  const unsigned char next = a.size() > n ? pa[n] : pb[n];
  if (next < 0x80) return a.size() < b.size() ? -1 : 1;
  return CompareUnits(a, b, unitStart(n));
}

void SubstituteUnrecordable(std::span<char> name) {
  for (char& c : name) {
    if (TakesSubstitute(c)) c = kSubstituteChar;
  }
}

bool TextEqualJoined(std::string_view a1, std::string_view a2, std::string_view b1, std::string_view b2) noexcept {
  // The common case: the same folder, which ends in a backslash.
  if (a1 == b1 && (a1.empty() || static_cast<unsigned char>(a1.back()) < 0x80)) return TextEqual(a2, b2);
  return CompareUnits(Joined{a1, a2}, Joined{b1, b2}, 0) == 0;
}

}  // namespace quarro
