#include "engine/own_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/drive_names.h"
#include "platform/api/error.h"

namespace quarro {
namespace {

namespace fs = std::filesystem;

// The path with its links followed and ".." removed, as far as it exists; a
// link to a file not made yet is followed too, to the name it would create.
fs::path Resolved(fs::path path) {
  std::error_code ec;
  for (int hops = 0; hops < 40; ++hops) {
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (!ec) path = resolved;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) break;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

// Whether `path` lies inside `folder` (both resolved), at any depth.
bool IsInside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // the closing separator of a folder
    if (p == path.end() || *p != *f) return false;
  }
  return p != path.end();
}

// Calls `visit` with every file of a folder and, `depth` levels down, of its
// subfolders; links are visited as they are, not followed into.
template <class Visit>
void ForEachFile(const fs::path& folder, int depth, Visit visit) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (depth > 0 && it->is_directory(typeError) && !it->is_symlink(typeError)) {
      ForEachFile(it->path(), depth - 1, visit);
    } else {
      visit(it->path());
    }
  }
}

}  // namespace

void RefuseOwnFileAsOutput(const std::string& path, const std::string& homePath, std::string_view role) {
  std::error_code ec;
  fs::path output = fs::absolute(fs::path(path), ec);
  output = Resolved(ec ? fs::path(path) : output);
  const auto refuse = [&] {
    throw SystemError(ProgramErrc::kFileAccess,
                      "Path/File access error: " + std::string(role) + " cannot replace Quarro's own file " + path);
  };

  const fs::file_status status = fs::status(output, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    throw SystemError(ProgramErrc::kFileAccess, "Path/File access error: " + std::string(role) +
                                                    " must be a regular file, and this is not: " + path);
  }
  if (!fs::exists(status) && !fs::is_directory(output.parent_path(), ec)) {
    throw SystemError(std::errc::no_such_file_or_directory,
                      std::string(std::strerror(ENOENT)) + ": the folder of " + std::string(role) + " " + path);
  }

  const fs::path home = Resolved(fs::absolute(fs::path(homePath), ec));
  // By place: anything in the program's history and reports folders, and a
  // file of the program's own in its folder, there or not.
  for (const char* folder : {kHistoryFolderName, kReportsFolderName}) {
    if (IsInside(output, home / folder)) refuse();
  }
  // "/." names the folder on every system; a bare closing separator makes
  // the comparison fail on Windows.
  if (fs::equivalent(output.parent_path(), home / ".", ec) && !ec && IsProgramFileName(output.filename().string())) {
    refuse();
  }
  if (!fs::exists(status)) return;
  // By identity: any name of the same file, through any link.
  const auto same = [&](const fs::path& file) {
    std::error_code sameError;
    if (fs::equivalent(file, output, sameError) && !sameError) refuse();
  };
  ForEachFile(home, 0, [&](const fs::path& file) {
    const std::string name = file.filename().string();
    if (IsProgramFileName(name) || IsShippedFileName(name)) same(file);
  });
  ForEachFile(home / kHistoryFolderName, 1, same);
  ForEachFile(home / kReportsFolderName, 0, same);
}

}  // namespace quarro
