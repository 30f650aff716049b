// The one text order of the snapshot engine.
//
// Folder lists, file lists and the merge of the walk with the old snapshot all
// rank texts by this order; if any two of them disagreed, the merge would
// report changes that never happened. Three rules define it:
//   - letter case is ignored: names are read as UTF-8 and folded by Unicode
//     simple case folding; a byte that is not part of valid UTF-8 ranks after
//     every character, by its value,
//   - a text ranks before every longer text that begins with it,
//   - the backslash ranks before every character that can stand in a name, so
//     everything below c:\a\ ranks before everything below c:\ab\.
// It is a strict weak order: texts that differ only in letter case are
// equivalent, every other pair is ordered. Texts that are all ASCII compare
// byte by byte, as fast as a plain comparison.
#pragma once

#include <compare>
#include <span>
#include <string>
#include <string_view>

namespace quarro {

// <0, 0 or >0 as a ranks before, with or after b.
int CompareText(std::string_view a, std::string_view b) noexcept;

inline bool TextLess(std::string_view a, std::string_view b) noexcept { return CompareText(a, b) < 0; }
inline bool TextEqual(std::string_view a, std::string_view b) noexcept { return CompareText(a, b) == 0; }

// Sorting a listing: the text order first; names that differ only in letter
// case (possible on case-sensitive file systems) are then put in byte order, so
// the walk delivers them in the same sequence on every run.
inline bool ListingLess(std::string_view a, std::string_view b) noexcept {
  const int c = CompareText(a, b);
  return c != 0 ? c < 0 : a < b;
}

// The character a record carries instead of one it cannot hold.
inline constexpr char kSubstituteChar = '?';

// True for the characters a snapshot record does not carry: the double quote
// ends a field, a line break ends the record, and no control character (C0
// or DEL) may reach a report or a terminal raw.
inline bool IsUnrecordable(char c) noexcept {
  const auto u = static_cast<unsigned char>(c);
  return c == '"' || u < 0x20 || u == 0x7F;
}

// True for a character a name never keeps in its record: an unrecordable
// one, and the backslash, the engine's folder separator.
inline bool TakesSubstitute(char c) noexcept { return IsUnrecordable(c) || c == '\\'; }

// Whether a recorded text holds the substitute character: it may then stand
// for more than one name.
inline bool HoldsSubstitute(std::string_view text) noexcept {
  return text.find(kSubstituteChar) != std::string_view::npos;
}

// Replaces every unrecordable character, and the backslash (the engine's
// folder separator, which no name on Windows holds), by the substitute, so
// that a record always reads back as exactly four fields and the same file
// always gives the same text.
void SubstituteUnrecordable(std::span<char> name);

}  // namespace quarro

namespace quarro {

// a1 + a2 equals b1 + b2 under the text order, without joining them.
bool TextEqualJoined(std::string_view a1, std::string_view a2, std::string_view b1, std::string_view b2) noexcept;

}  // namespace quarro
