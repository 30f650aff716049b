#include "platform/mount_table.h"

namespace quarro {
namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// The n-th field (from 0) of a line, fields parted by single spaces.
std::string_view Field(std::string_view line, int n) {
  for (; n > 0; --n) {
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return {};
    line.remove_prefix(space + 1);
  }
  return line.substr(0, line.find(' '));
}

}  // namespace

std::string UnescapeMountPath(std::string_view field) {
  std::string path;
  path.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) && IsOctal(field[i + 2]) &&
        IsOctal(field[i + 3])) {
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
    if (point.size() > base.size() + 1 && point.compare(0, base.size(), base) == 0 && point[base.size()] == '/') {
      below.push_back(point.substr(base.size()));
    }
  }
  return below;
}

}  // namespace quarro
