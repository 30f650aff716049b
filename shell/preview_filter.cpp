/*
 * Picks the preview lines that stay in view for a search text, working on the bytes of the lines
 * and returning line indexes, not copies. FilterPreview first finds where the closing lines begin,
 * then walks forward once, remembering the current folder so that its heading can go out just
 * before the first change line kept under it. FolderLineOf walks the other way, from a change line
 * up to its heading. Both depend on the same two tests of how a line starts.
 */
#include "shell/preview_filter.h"

#include <array>
#include <string>

namespace quarro {
namespace {

// Only A to Z are mapped, whatever the locale: 'Q' is 81, and 81 - 65 + 97 gives 113, 'q'. Bytes
// above 127 stay as they are.
constexpr std::array<unsigned char, 256> MakeLowerTable() {
  std::array<unsigned char, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c) {
    table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return table;
}
constexpr std::array<unsigned char, 256> kLower = MakeLowerTable();

// Where char is signed, a byte such as 0xE9 would be a negative index without the cast.
unsigned char Lower(char c) { return kLower[static_cast<unsigned char>(c)]; }

// `needle` is lower case already.
bool ContainsNoCase(std::string_view hay, std::string_view needle) {
  // Without this the unsigned subtraction for `last` would wrap round to a huge number.
  if (needle.size() > hay.size()) return false;
  // The needle must not be empty here; FilterPreview tests for that before it calls.
  const unsigned char first = static_cast<unsigned char>(needle.front());
  const std::size_t last = hay.size() - needle.size();
  for (std::size_t at = 0; at <= last; ++at) {
    if (Lower(hay[at]) != first) continue;
    std::size_t k = 1;
    while (k < needle.size() && Lower(hay[at + k]) == static_cast<unsigned char>(needle[k])) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

}  // namespace

bool IsFolderLine(std::string_view line) { return line.starts_with("In "); }

bool IsChangeLine(std::string_view line) {
  // Indented by five blanks: "     Added d.txt (.0K)".
  return line.size() > 5 && line.starts_with("     ") && line.find_first_not_of(' ') != std::string_view::npos;
}

PreviewFilter FilterPreview(const PreviewLinesView& lines, std::string_view needle) {
  PreviewFilter out;
  const std::size_t n = lines.size();
  std::size_t closing = n;  // the first closing line: after the last change line
  while (closing > 0 && !IsChangeLine(lines[closing - 1])) --closing;
  if (closing == 0) closing = n == 0 ? 0 : 1;  // no change lines: all but the title close

  std::string lower(needle);
  for (char& c : lower) c = static_cast<char>(Lower(c));

  std::optional<std::size_t> folder;  // the folder line of the lines that follow
  bool folderKept = false;
  const auto keepFolder = [&] {
    // The heading goes out once per folder, however many of its lines match.
    if (!folder || folderKept) return;
    if (*folder > 0 && lines[*folder - 1] == " ") out.rows.push_back(static_cast<std::uint32_t>(*folder - 1));
    out.rows.push_back(static_cast<std::uint32_t>(*folder));
    folderKept = true;
  };
  for (std::size_t i = 0; i < closing; ++i) {
    const std::string_view line = lines[i];
    const bool isFolder = IsFolderLine(line);
    if (isFolder) {
      folder = i;
      folderKept = false;
    }
    if (lower.empty() || !ContainsNoCase(line, lower)) continue;
    ++out.matches;
    if (isFolder || IsChangeLine(line)) {
      keepFolder();
      if (!isFolder) out.rows.push_back(static_cast<std::uint32_t>(i));
    } else {
      out.rows.push_back(static_cast<std::uint32_t>(i));
    }
  }
  for (std::size_t i = closing; i < n; ++i) out.rows.push_back(static_cast<std::uint32_t>(i));
  return out;
}

std::optional<std::size_t> FolderLineOf(const PreviewLinesView& lines, std::size_t line) {
  if (line >= lines.size() || !IsChangeLine(lines[line])) return std::nullopt;
  // For a folder line at 2 and change lines at 3 and 4, asking for 4 passes over 3 and returns 2.
  for (std::size_t i = line; i > 0; --i) {
    if (IsFolderLine(lines[i - 1])) return i - 1;
    if (!IsChangeLine(lines[i - 1])) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace quarro
