#include "shell/home_path.h"

namespace quarro {

std::string HomePathOf(std::string_view programFolder) {
  std::string home(programFolder);
  if (home.empty()) return "./";
  if (home.back() == '/' || home.back() == '\\') return home;
  // A folder written the Windows way ("c:\quarro") keeps its own separator.
  const bool backslashes = home.find('\\') != std::string::npos && home.find('/') == std::string::npos;
  home += backslashes ? '\\' : '/';
  return home;
}

}  // namespace quarro
