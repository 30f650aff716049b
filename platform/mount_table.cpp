/*
 * Reads the text of the mount tables and answers questions about mount points without touching the
 * file system. Both lookups go line by line, pick out the mount point field, undo its octal
 * escapes and compare the result as plain text. A path spelled differently, say through a link,
 * therefore does not match.
 */
#include "platform/mount_table.h"

namespace quarro {
namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// The n-th field (from 0) of a line, fields parted by single spaces.
std::string_view Field(std::string_view line, int n) {
  // Field 4 of "36 35 98:0 / /mnt/usb rw" is "/mnt/usb"; a line with too few fields gives an empty
  // text.
  for (; n > 0; --n) {
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return {};
    line.remove_prefix(space + 1);
  }
  return line.substr(0, line.find(' '));
}

// The fields of an fstab line, parted by blanks or tabs; none for a comment.
std::vector<std::string_view> FstabFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at == line.size() || line[at] == '#') break;
    const size_t end = line.find_first_of(" \t", at);
    fields.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end == std::string_view::npos ? line.size() : end;
  }
  return fields;
}

std::string WithoutClosingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

template <class Visit>
void ForEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    visit(text.substr(0, end));
    // For a last line without a newline, npos + 1 would wrap to 0 and the loop would never end, so
    // all that is left is removed.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

}  // namespace

bool IsDeclaredButUnmounted(std::string_view fstab, std::string_view mountinfo, std::string_view path) {
  bool declared = false;
  ForEachLine(fstab, [&](std::string_view line) {
    const std::vector<std::string_view> f = FstabFields(line);
    // device, mount point, type, options, ...
    if (f.size() < 3 || f[2] == "swap" || f[1] == "none" || f[1] == "swap") return;
    // An entry may be written "/mnt/usb/", which has to equal "/mnt/usb"; a lone "/" keeps its
    // slash.
    if (WithoutClosingSlash(UnescapeMountPath(f[1])) == path) declared = true;
  });
  if (!declared) return false;
  bool mounted = false;
  ForEachLine(mountinfo, [&](std::string_view line) {
    if (WithoutClosingSlash(UnescapeMountPath(Field(line, 4))) == path) mounted = true;
  });
  return !mounted;
}

std::string UnescapeMountPath(std::string_view field) {
  std::string path;
  path.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    // A backslash without three octal digits after it is kept as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) && IsOctal(field[i + 2]) &&
        IsOctal(field[i + 3])) {
      // For \040 this is (0 << 6) | (4 << 3) | 0 = 32, a space. Decoded bytes are not read again,
      // so \134040 ends as the four characters \040.
      path += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
      i += 3;
    } else {
      path += field[i];
    }
  }
  return path;
}

std::vector<std::string> MountPointsBelow(std::string_view mountinfo, std::string_view root) {
  // Below "/" every other mount point lies; below "/srv" those from "/srv/".
  const std::string_view base = root == "/" ? std::string_view{} : root;
  std::vector<std::string> below;
  while (!mountinfo.empty()) {
    const size_t end = mountinfo.find('\n');
    const std::string_view line = mountinfo.substr(0, end);
    mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size() : end + 1);
    // mount id, parent id, major:minor, root within its file system, mount point, ...
    std::string point = UnescapeMountPath(Field(line, 4));
    // With root "/srv", "/srv/usb" passes and is kept as "/usb"; "/srvdata" fails the slash test
    // and "/srv" itself the length test.
    if (point.size() > base.size() + 1 && point.compare(0, base.size(), base) == 0 && point[base.size()] == '/') {
      below.push_back(point.substr(base.size()));
    }
  }
  return below;
}

}  // namespace quarro
