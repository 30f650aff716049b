// The preview's find: which lines stay in view for a text typed in the find
// bar. No toolkit here, so it can be timed and tested on its own.
//
// A preview holds a title line, then per folder a blank line, the folder's
// line ("In d:\beta\") and its change lines ("     Added d.txt (.0K)"), and
// after the last change line the closing lines (a blank and the totals).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quarro {

struct PreviewFilter {
  std::vector<std::uint32_t> rows;  // the lines kept, in order
  std::size_t matches = 0;          // how many of them contain the text
};

// The lines of `text`, end to end, line i ending at ends[i].
struct PreviewLinesView {
  std::string_view text;
  std::span<const std::size_t> ends;

  std::size_t size() const { return ends.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return text.substr(begin, ends[i] - begin);
  }
};

bool IsFolderLine(std::string_view line);
bool IsChangeLine(std::string_view line);

// The lines that contain `needle` (letters A to Z in either case), each
// change line with its folder's blank and folder line before it, and the
// closing lines whatever they hold.
PreviewFilter FilterPreview(const PreviewLinesView& lines, std::string_view needle);

// The folder line that a change line belongs to; nullopt for any other line.
std::optional<std::size_t> FolderLineOf(const PreviewLinesView& lines, std::size_t line);

}  // namespace quarro
