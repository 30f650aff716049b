// What a walk leaves out: patterns in the style of ignore files, matched
// against an entry's path below the drive's root, its names as the system
// gives them joined by "/" on every system ("home/ann/.cache").
//
//   *      any run of characters within one name
//   ?      one character
//   [...]  one character of a class: [abc], [a-z], [!abc] (or [^abc])
//   **     any number of whole names, none too
//   /tmp   a leading "/" anchors the pattern at the drive's root
//   *.tmp  any other pattern matches the last names of a path, at any depth
//   cache/ a trailing "/" matches folders only
//
// A folder that matches is left out with everything below it. Letter case
// counts on POSIX systems and not on Windows, as their names do. Patterns
// are compiled once; a pattern of one name is matched against the entry's
// name alone, so an entry that no pattern matches costs a few comparisons
// and no allocation.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarro {

enum class LetterCase : std::uint8_t { Exact, Ignored };

// How the system compares names.
#if defined(_WIN32)
inline constexpr LetterCase kNameLetterCase = LetterCase::Ignored;
#else
inline constexpr LetterCase kNameLetterCase = LetterCase::Exact;
#endif

// The pattern as a list line or a user's word holds it: without the blanks
// around it.
std::string_view TrimPattern(std::string_view pattern);

// Why a pattern cannot be taken ("it has a [ with no ] to close it"); empty
// when it can.
std::string PatternProblem(std::string_view pattern);

// What exclusions left out: of one folder's listing, of a walk, or of the
// old snapshot (folders stay 0 there).
struct ExcludedCount {
  std::int64_t folders = 0;  // not entered
  std::int64_t files = 0;    // not recorded, or not compared
  std::int64_t bytes = 0;    // those files' bytes

  ExcludedCount& operator+=(const ExcludedCount& other);
  bool Any() const { return folders != 0 || files != 0; }
  friend bool operator==(const ExcludedCount&, const ExcludedCount&) = default;
};

class Exclusions {
 public:
  explicit Exclusions(LetterCase letterCase = kNameLetterCase) : case_(letterCase) {}

  // Takes a pattern (TrimPattern'd); false, taking nothing, when it cannot
  // be taken, and then `problem` (when given) says why.
  bool Add(std::string_view pattern, std::string* problem = nullptr);
  bool Empty() const { return patterns_.empty(); }
  // Tells one set of patterns from another, whatever their order: the same
  // for the same patterns, 0 for none. What a walk measured under one set is
  // no measure of what it would have found under another.
  std::uint64_t Fingerprint() const;
  // Some pattern looks at the folders above an entry, not at its name alone.
  bool NeedsWay() const { return needsWay_; }

  // Whether the entry `name` is left out. `way` holds the names from below
  // the drive's root down to the folder that holds it (none for an entry of
  // the root). Safe to call from several threads at once. A name whose last
  // byte no pattern ends in is turned away here, without a call.
  bool Excludes(std::span<const std::string_view> way, std::string_view name, bool isFolder) const {
    const Endings& endings = isFolder ? folderEndings_ : fileEndings_;
    const auto lastByte = static_cast<unsigned char>(name.empty() ? '\0' : name.back());
    if (!endings.any && !endings.bytes[lastByte]) return false;
    return Matches(way, name, isFolder);
  }

 private:
  // One compiled name of a pattern.
  struct Segment {
    enum class Form : std::uint8_t {
      AnyNames,  // **
      Literal,   // a name without wildcards
      Prefix,    // literal*
      Suffix,    // *literal
      Glob,      // anything else, matched token by token
    };
    struct Token {
      enum class Kind : std::uint8_t { Char, AnyChar, Star, Class };
      Kind kind = Kind::Char;
      bool negated = false;     // a class: [!...]
      std::uint32_t cp = 0;     // a character (folded when letter case is ignored)
      std::uint32_t first = 0;  // a class: its ranges in `ranges`
      std::uint32_t count = 0;
    };
    struct Range {
      std::uint32_t low = 0, high = 0;
    };

    Form form = Form::Literal;
    std::string literal;
    std::vector<Token> tokens;
    std::vector<Range> ranges;
  };

  struct Pattern {
    std::vector<Segment> segments;  // not anchored: led by AnyNames
    bool foldersOnly = false;
    bool nameOnly = false;  // ** and one name: only the entry's own name counts
  };

  // The first test of a pattern, side by side with the others': the last
  // byte a name must end in, where the pattern fixes it. Most names fail
  // here, without the pattern itself being looked at.
  struct Quick {
    std::uint32_t pattern = 0;
    char last = 0;
    bool anyLast = true;
  };

  // The pattern compiled; empty, or why it cannot be taken.
  std::string Compile(std::string_view text, Pattern& out) const;
  std::string CompileSegment(std::string_view text, Segment& out) const;
  bool SegmentMatches(const Segment& segment, std::string_view name) const;
  bool GlobMatches(const Segment& segment, std::string_view name) const;
  bool WayMatches(const Pattern& pattern, std::span<const std::string_view> way, std::string_view name) const;

  // The last bytes the patterns for files, or for folders, end in; `any`
  // when one of them may end in any byte.
  struct Endings {
    std::array<bool, 256> bytes{};
    bool any = false;
  };

  bool Matches(std::span<const std::string_view> way, std::string_view name, bool isFolder) const;

  LetterCase case_;
  std::vector<Pattern> patterns_;
  std::vector<std::string> texts_;  // the patterns as taken, for Fingerprint
  std::vector<Quick> forFiles_;     // the patterns that may match a file
  std::vector<Quick> forFolders_;   // every pattern
  Endings fileEndings_, folderEndings_;
  bool needsWay_ = false;
};

// Whether a record of the old snapshot (its folder text "c:\home\ann\" and
// its name) lies where the walk now leaves files out: the file itself, or a
// folder above it, matches. Remembers the last folder, since records come
// folder by folder.
class RecordExclusion {
 public:
  explicit RecordExclusion(const Exclusions& exclusions) : exclusions_(exclusions) {}
  bool Excludes(std::string_view folderText, std::string_view name) {
    if (!known_ || folderText != folder_) EnterFolder(folderText);
    return folderExcluded_ || exclusions_.Excludes(way_, name, false);
  }

 private:
  // A record of another folder: its names, and whether one of them is left out.
  void EnterFolder(std::string_view folderText);

  const Exclusions& exclusions_;
  std::string folder_;  // the folder text of the last record
  std::vector<std::string_view> way_;
  bool folderExcluded_ = false;
  bool known_ = false;
};

}  // namespace quarro
