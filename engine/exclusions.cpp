/*
 * Compiles exclusion patterns and tells whether a file or folder matches one. Add turns each text
 * into segments, one per name between slashes, and files it in quick lists by its last byte;
 * Matches runs through those lists, tests the entry's own name first and looks at the folders
 * above only where the pattern needs them. Names and patterns are read as UTF-8 characters, folded
 * when letter case is ignored. RecordExclusion splits a recorded folder text into names and asks
 * about each folder from the root down, because a match on a folder covers what lies below it.
 */
#include "engine/exclusions.h"

#include <algorithm>
#include <utility>

#include "engine/case_fold.h"
#include "engine/fingerprint.h"
#include "engine/snapshot_record.h"

namespace quarro {
namespace {

// A byte that is not part of valid UTF-8 is a character of its own, beyond
// every code point, so that it only ever matches itself.
constexpr std::uint32_t kStrayByte = 0x110000;

// `size` is the number of bytes read, which callers add to their position; it is at least 1, so
// their loops advance even over invalid bytes.
struct Character {
  std::uint32_t cp = 0;
  std::size_t size = 1;
};

// The character that starts at `at` of a name or a pattern.
Character Decode(std::string_view text, std::size_t at) {
  // `at` must lie inside the text; the callers' loops check this first.
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  // Continuation bytes, 0xC0, 0xC1 and everything from 0xF5 up cannot start a valid sequence and
  // get size 0.
  const std::size_t size = lead >= 0xF5 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  // A stray byte 0xFF becomes 0x1100FF. Its size of 1 lets decoding resume at the very next byte,
  // even when a longer sequence breaks off later.
  const Character stray{kStrayByte + lead, 1};
  if (size == 0 || at + size > text.size()) return stray;
  // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four. The
  // bytes C3 A9 give 3, then (3 << 6) | 0x29 = 0xE9.
  std::uint32_t cp = lead & (0x7Fu >> size);
  for (std::size_t i = 1; i < size; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return stray;
    cp = (cp << 6) | (next & 0x3Fu);
  }
  const bool overlong = (size == 3 && cp < 0x800) || (size == 4 && cp < 0x10000);
  // Overlong forms and surrogates are invalid UTF-8. Two-byte overlong forms need no test here, as
  // their lead bytes were refused above.
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return stray;
  return {cp, size};
}

// Stray bytes bypass FoldCase, which takes code points up to U+10FFFF only.
std::uint32_t Fold(std::uint32_t cp, LetterCase letterCase) {
  return letterCase == LetterCase::Ignored && cp < kStrayByte ? FoldCase(cp) : cp;
}

// Two names equal but for letter case.
bool FoldedEqual(std::string_view a, std::string_view b) {
  // Each name has its own position because characters that fold alike can differ in length: the
  // Kelvin sign takes three bytes, the "k" it folds to takes one.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const Character x = Decode(a, i);
    const Character y = Decode(b, j);
    if (Fold(x.cp, LetterCase::Ignored) != Fold(y.cp, LetterCase::Ignored)) return false;
    i += x.size;
    j += y.size;
  }
  return i == a.size() && j == b.size();
}

// Names of every kind a drive's root may hold: a name that all of them
// match matches every entry there ("*", "?*").
constexpr std::string_view kProbeNames[] = {"a", "x", "Z", "0", "_", "~", ".x", "a b", "readme.txt", "\xc3\xa9"};

}  // namespace

ExcludedCount& ExcludedCount::operator+=(const ExcludedCount& other) {
  folders += other.folders;
  files += other.files;
  bytes = AddBytes(bytes, other.bytes);
  return *this;
}

// Returns a view into the argument, which must outlive it. The carriage return is trimmed for
// lines that end in CR LF; text of blanks alone gives an empty view, which Compile refuses.
std::string_view TrimPattern(std::string_view pattern) {
  const std::size_t first = pattern.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = pattern.find_last_not_of(" \t\r");
  return pattern.substr(first, last - first + 1);
}

// Runs the real Add on a throwaway list; an empty result means the pattern is accepted.
std::string PatternProblem(std::string_view pattern) {
  std::string problem;
  Exclusions().Add(pattern, &problem);
  return problem;
}

// Nothing in the list changes until Compile has succeeded, so a refused pattern leaves it as it
// was. `problem` may be null, and is not touched on success.
bool Exclusions::Add(std::string_view pattern, std::string* problem) {
  Pattern compiled;
  std::string why = Compile(TrimPattern(pattern), compiled);
  if (!why.empty()) {
    if (problem != nullptr) *problem = std::move(why);
    return false;
  }
  if (!compiled.nameOnly) needsWay_ = true;
  // The index is taken before the pattern is appended and is the place it will get, so the
  // push_back into patterns_ below must happen exactly once.
  Quick quick{static_cast<std::uint32_t>(patterns_.size())};
  const Segment& last = compiled.segments.back();
  const bool endsInLiteral = last.form == Segment::Form::Literal || last.form == Segment::Form::Suffix;
  // With exact case, "*.tmp" can only match names ending in the byte "p", so others are skipped
  // without a closer look. When case is ignored, a matching name may end in a different byte, so
  // no such filter is set.
  if (case_ == LetterCase::Exact && endsInLiteral && !last.literal.empty()) {
    quick.last = last.literal.back();
    quick.anyLast = false;
  }
  // The endings sum up the last bytes over the patterns; one pattern without a fixed last byte
  // sets `any`.
  const auto note = [&quick](Endings& endings) {
    if (quick.anyLast) endings.any = true;
    else endings.bytes[static_cast<unsigned char>(quick.last)] = true;
  };
  // Every pattern can match a folder; one written with a closing / goes into the folder list
  // alone.
  forFolders_.push_back(quick);
  note(folderEndings_);
  if (!compiled.foldersOnly) {
    forFiles_.push_back(quick);
    note(fileEndings_);
  }
  patterns_.push_back(std::move(compiled));
  texts_.emplace_back(TrimPattern(pattern));
  return true;
}

// Returns the reason for a refusal, or an empty string on success. On success `out` has at least
// one segment, which Add and Matches rely on when they call back(); after a refusal it may be half
// filled.
std::string Exclusions::Compile(std::string_view text, Pattern& out) const {
  if (text.empty()) return "it is empty";
  if (text.front() == '#') return "a pattern cannot begin with #, which makes a line a comment; [#] stands for it";
  if (text.find('\\') != std::string_view::npos) {
    return "a backslash cannot stand in a pattern: names are joined by / on every system";
  }
  if (text.find_first_of("\r\n") != std::string_view::npos) return "a pattern is one line";
  const bool anchored = text.front() == '/';
  if (anchored) text.remove_prefix(1);
  out.foldersOnly = !text.empty() && text.back() == '/';
  if (out.foldersOnly) text.remove_suffix(1);
  if (text.empty()) return "it names no file or folder";

  out.segments.clear();
  if (!anchored) out.segments.emplace_back().form = Segment::Form::AnyNames;
  std::size_t names = 0;  // the segments that are not **
  // The bound includes text.size() so that an empty last name is seen: "a//" loses its closing /
  // and the "a/" left over is refused here.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    const std::string_view name = text.substr(start, end - start);
    if (name.empty()) return "it has two / with no name between them";
    if (name == "." || name == "..") return "a name in a pattern cannot be . or ..";
    if (name == "**") {
      // Two ** in a row mean what one means.
      if (out.segments.empty() || out.segments.back().form != Segment::Form::AnyNames) {
        out.segments.emplace_back().form = Segment::Form::AnyNames;
      }
    } else {
      Segment segment;
      if (std::string why = CompileSegment(name, segment); !why.empty()) return why;
      out.segments.push_back(std::move(segment));
      ++names;
    }
    start = end + 1;
  }
  // "*", "**", "/*", "?*": every entry of the root would go, and the drive
  // with it.
  if (!out.foldersOnly && names <= 1) {
    const auto one = std::find_if(out.segments.begin(), out.segments.end(),
                                  [](const Segment& s) { return s.form != Segment::Form::AnyNames; });
    if (one == out.segments.end() || std::all_of(std::begin(kProbeNames), std::end(kProbeNames),
                                                 [&](std::string_view n) { return SegmentMatches(*one, n); })) {
      return "it would leave out the whole drive";
    }
  }
  out.nameOnly = out.segments.size() == 2 && out.segments[0].form == Segment::Form::AnyNames &&
                 out.segments[1].form != Segment::Form::AnyNames;
  return {};
}

std::string Exclusions::CompileSegment(std::string_view text, Segment& out) const {
  using Token = Segment::Token;
  bool wild = false;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '*') {
      // Adjacent stars become one token, as "a**b" matches just what "a*b" does.
      if (out.tokens.empty() || out.tokens.back().kind != Token::Kind::Star) out.tokens.push_back({Token::Kind::Star});
      wild = true;
      ++at;
    } else if (c == '?') {
      out.tokens.push_back({Token::Kind::AnyChar});
      wild = true;
      ++at;
    } else if (c == '[') {
      // [abc], [a-z], [!abc] or [^abc]; a ] right after the opening (and
      // its !) is one of the class, as is a - at either end.
      Token token{Token::Kind::Class};
      std::size_t i = at + 1;
      if (i < text.size() && (text[i] == '!' || text[i] == '^')) {
        token.negated = true;
        ++i;
      }
      // A class refers to its ranges by index and count, which stay valid when the vector grows.
      token.first = static_cast<std::uint32_t>(out.ranges.size());
      const std::size_t itemsStart = i;
      bool closed = false;
      while (i < text.size()) {
        // The position test makes the first ] a member, so "[]a]" holds ] and a, while "[]" is
        // refused as unclosed.
        if (text[i] == ']' && i > itemsStart) {
          closed = true;
          ++i;
          break;
        }
        const Character low = Decode(text, i);
        i += low.size;
        Segment::Range range{Fold(low.cp, case_), Fold(low.cp, case_)};
        // A - just before the closing ] is left to be read as a character: "[a-]" holds a and -.
        // Otherwise "[a-f]" takes both ends in this one step.
        if (i + 1 < text.size() && text[i] == '-' && text[i + 1] != ']') {
          const Character high = Decode(text, i + 1);
          i += 1 + high.size;
          range.high = Fold(high.cp, case_);
          // Reversed ends, as in "[z-a]", are put in order; a range with low above high would
          // match nothing.
          if (range.high < range.low) std::swap(range.low, range.high);
        }
        out.ranges.push_back(range);
      }
      if (!closed) return "it has a [ with no ] to close it";
      token.count = static_cast<std::uint32_t>(out.ranges.size()) - token.first;
      out.tokens.push_back(token);
      wild = true;
      at = i;
    } else {
      const Character ch = Decode(text, at);
      out.tokens.push_back({Token::Kind::Char, false, Fold(ch.cp, case_)});
      at += ch.size;
    }
  }
  out.form = Segment::Form::Glob;
  if (!wild) {
    out.form = Segment::Form::Literal;
    // The literal is kept unfolded; FoldedEqual folds both sides when case is ignored.
    out.literal = text;
  } else if (case_ == LetterCase::Exact) {
    // One * at an end and plain characters otherwise: a comparison of bytes.
    const std::size_t stars = std::count(text.begin(), text.end(), '*');
    const bool otherWildcards = text.find_first_of("?[") != std::string_view::npos;
    // This test comes first, so a lone "*" becomes a Prefix with an empty literal, which matches
    // every name.
    if (stars == 1 && !otherWildcards && text.back() == '*') {
      out.form = Segment::Form::Prefix;
      out.literal = text.substr(0, text.size() - 1);
    } else if (stars == 1 && !otherWildcards && text.front() == '*') {
      out.form = Segment::Form::Suffix;
      out.literal = text.substr(1);
    }
  }
  if (out.form != Segment::Form::Glob) out.tokens.clear();
  return {};
}

bool Exclusions::SegmentMatches(const Segment& segment, std::string_view name) const {
  switch (segment.form) {
    case Segment::Form::AnyNames: return true;
    case Segment::Form::Literal:
      return case_ == LetterCase::Exact ? name == segment.literal : FoldedEqual(name, segment.literal);
    // Prefix and Suffix compare bytes without asking for the letter case, because CompileSegment
    // makes them for exact case only.
    case Segment::Form::Prefix: return name.starts_with(segment.literal);
    case Segment::Form::Suffix: return name.ends_with(segment.literal);
    case Segment::Form::Glob: return GlobMatches(segment, name);
  }
  return false;
}

bool Exclusions::GlobMatches(const Segment& segment, std::string_view name) const {
  using Token = Segment::Token;
  const std::vector<Token>& tokens = segment.tokens;
  const auto matches = [&](const Token& token, std::uint32_t cp) {
    switch (token.kind) {
      case Token::Kind::Char: return token.cp == cp;
      case Token::Kind::AnyChar: return true;
      case Token::Kind::Class: {
        const auto* begin = segment.ranges.data() + token.first;
        const bool in = std::any_of(begin, begin + token.count,
                                    [cp](const Segment::Range& r) { return cp >= r.low && cp <= r.high; });
        return in != token.negated;
      }
      case Token::Kind::Star: return false;
    }
    return false;
  };
  // The usual walk with one way back: on a mismatch the last * takes one
  // more character and the rest is tried again from there.
  constexpr std::size_t kNoStar = static_cast<std::size_t>(-1);
  // For "a*bc" against "abbc", the second b fails against c; the star then takes the first b, and
  // "bc" is matched from index 2.
  std::size_t t = 0, at = 0;
  std::size_t afterStar = kNoStar, starAt = 0;
  while (at < name.size()) {
    if (t < tokens.size() && tokens[t].kind == Token::Kind::Star) {
      afterStar = ++t;
      starAt = at;
      continue;
    }
    const Character ch = Decode(name, at);
    if (t < tokens.size() && matches(tokens[t], Fold(ch.cp, case_))) {
      ++t;
      at += ch.size;
      continue;
    }
    if (afterStar == kNoStar) return false;
    // Steps by a whole character, so the retry does not begin inside a UTF-8 sequence. Going back
    // to the last star is enough; earlier ones need not be tried again.
    starAt += Decode(name, starAt).size;
    at = starAt;
    t = afterStar;
  }
  while (t < tokens.size() && tokens[t].kind == Token::Kind::Star) ++t;
  // Stars left at the end match nothing, so "a*" matches "a"; any other token left over means the
  // name was too short.
  return t == tokens.size();
}

bool Exclusions::WayMatches(const Pattern& pattern, std::span<const std::string_view> way,
                            std::string_view name) const {
  const std::vector<Segment>& segments = pattern.segments;
  const std::size_t count = way.size() + 1;
  const auto at = [&](std::size_t i) { return i < way.size() ? way[i] : name; };
  // Each ** tries every number of names in turn; the patterns people write
  // hold one or two.
  const auto match = [&](const auto& self, std::size_t s, std::size_t c) -> bool {
    for (; s < segments.size(); ++s, ++c) {
      if (segments[s].form == Segment::Form::AnyNames) {
        if (s + 1 == segments.size()) return true;
        for (std::size_t k = c; k < count; ++k) {
          if (self(self, s + 1, k)) return true;
        }
        return false;
      }
      // The count is tested first, because at() would give the entry's own name again for an index
      // past the end.
      if (c == count || !SegmentMatches(segments[s], at(c))) return false;
    }
    // Names left over mean no match: "/a" does not match b inside a. EnterFolder covers that case
    // by asking about a itself.
    return c == count;
  };
  return match(match, 0, 0);
}

std::uint64_t Exclusions::Fingerprint() const {
  if (texts_.empty()) return 0;
  // Sorting and removing repeats on a copy makes the result independent of the order and
  // repetition of patterns, while texts_ keeps its order.
  std::vector<std::string> texts = texts_;
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  Fingerprinter print;
  for (const std::string& text : texts) {
    print.Add(text);
    // The separator keeps "ab", "c" apart from "a", "bc"; Compile refuses line breaks, so a
    // pattern cannot contain it.
    print.Add("\n");
  }
  return print.Result().hash | 1;  // never 0, which stands for no patterns
}

// Judges this one entry and stops at the first match; whether a folder above it is excluded is for
// the caller to ask.
bool Exclusions::Matches(std::span<const std::string_view> way, std::string_view name, bool isFolder) const {
  const char lastByte = name.empty() ? '\0' : name.back();
  for (const Quick& quick : isFolder ? forFolders_ : forFiles_) {
    if (!quick.anyLast && quick.last != lastByte) continue;
    const Pattern& pattern = patterns_[quick.pattern];
    // The entry's own name first: it decides for nearly every entry.
    const Segment& last = pattern.segments.back();
    if (last.form != Segment::Form::AnyNames && !SegmentMatches(last, name)) continue;
    if (pattern.nameOnly || WayMatches(pattern, way, name)) return true;
  }
  return false;
}

void RecordExclusion::EnterFolder(std::string_view folderText) {
  // The text is copied first because way_ holds views into folder_; changing folder_ without
  // rebuilding way_ would leave them dangling.
  folder_.assign(folderText);
  way_.clear();
  // The names below the drive's root: after "c:\".
  const std::string_view folder = folder_;
  std::size_t start = std::min(folder.find('\\'), folder.size()) + 1;
  while (start < folder.size()) {
    const std::size_t end = std::min(folder.find('\\', start), folder.size());
    way_.push_back(folder.substr(start, end - start));
    start = end + 1;
  }
  folderExcluded_ = false;
  for (std::size_t i = 0; i < way_.size() && !folderExcluded_; ++i) {
    // Each folder is judged with just those above it: usr with none, then lib with usr. The loop
    // ends at the first excluded one.
    folderExcluded_ = exclusions_.Excludes(std::span(way_).first(i), way_[i], true);
  }
  known_ = true;
}

}  // namespace quarro
