/*
 * Turns a folder text into a path by dropping the drive part and trailing backslashes, then
 * joining the rest to the root.
 */
#include "tree/folder_path.h"

namespace quarro {
namespace {

#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

}  // namespace

std::string NativeFolderPath(std::string_view root, std::string_view folder) {
  // The drive part "c:\" stands for the root itself.
  if (folder.size() >= 3 && folder[1] == ':' && folder[2] == '\\') folder.remove_prefix(3);
  while (!folder.empty() && folder.back() == '\\') folder.remove_suffix(1);

  std::string path(root);
  if (folder.empty()) return path;
  // A root already ending in a separator gets no second one: "/" with "c:\a\" gives "/a".
  if (path.empty() || (path.back() != '/' && path.back() != kSeparator)) path += kSeparator;
  for (const char c : folder) path += c == '\\' ? kSeparator : c;
  return path;
}

}  // namespace quarro
