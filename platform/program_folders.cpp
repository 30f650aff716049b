/*
 * Decides where data is written and where pictures, sounds and help are read, from clues the
 * caller has gathered. The share folder is probed first, since its presence sets the asset path
 * and also the fallback for data. An explicit option then beats the environment variable, which
 * beats that fallback. Choosing creates nothing; MakePrivateFolder is a separate step.
 */
#include "platform/program_folders.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "platform/api/error.h"

namespace quarro {
namespace {

namespace fs = std::filesystem;

// The help file is the one the installed share folder always holds.
constexpr const char* kShareMarker = "quarro.hlp";

bool Given(const std::optional<std::string>& value) { return value.has_value() && !value->empty(); }

}  // namespace

std::string WithClosingSeparator(std::string folder) {
  // An empty path means the current folder; a bare "/" would turn appended names into root paths.
  if (folder.empty()) return "./";
  if (folder.back() == '/' || folder.back() == '\\') return folder;
  // "C:\data" gets a backslash, while "C:\data/x" and plain "data" get a slash.
  const bool backslashes = folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
  folder += backslashes ? '\\' : '/';
  return folder;
}

std::optional<std::string> InstalledShareFolder(const std::string& programFolder) {
  std::error_code ec;
  const fs::path bin = fs::path(programFolder).lexically_normal();
  // "/opt/bin/" has no filename after its closing slash, so the leaf "bin" comes from its parent
  // path, "/opt/bin".
  const fs::path leaf = bin.has_filename() ? bin.filename() : bin.parent_path().filename();
  if (leaf != "bin") return std::nullopt;
  const fs::path prefix = (bin.has_filename() ? bin : bin.parent_path()).parent_path();
  const fs::path share = prefix / "share" / kProgramFolderName;
  if (!fs::is_regular_file(share / kShareMarker, ec)) return std::nullopt;
  return WithClosingSeparator(share.string());
}

ProgramFolders ResolveProgramFolders(const FolderClues& clues) {
  ProgramFolders folders;
  const std::optional<std::string> share = InstalledShareFolder(clues.programFolder);
  folders.installed = share.has_value();
  folders.assetPath = share ? *share : WithClosingSeparator(clues.programFolder);
  if (Given(clues.homeOption)) {
    folders.source = DataFolderSource::Option;
    folders.dataPath = *clues.homeOption;
  } else if (Given(clues.homeVariable)) {
    folders.source = DataFolderSource::Environment;
    folders.dataPath = *clues.homeVariable;
  } else if (folders.installed) {
    folders.source = DataFolderSource::UserFolder;
    folders.dataPath = clues.userDataFolder;
  } else {
    folders.source = DataFolderSource::ProgramFolder;
    folders.dataPath = clues.programFolder;
  }
  folders.dataPath = WithClosingSeparator(folders.dataPath);
  return folders;
}

void MakePrivateFolder(const std::string& folder) {
  std::error_code ec;
  fs::path path(folder);
  // Without this, the parent of "a/b/" would be "a/b" itself, and create_directories would make it
  // with ordinary permissions.
  if (!path.has_filename()) path = path.parent_path();
  if (fs::is_directory(path, ec)) return;
  // An error here is not checked: a missing parent makes the creation below fail, and that is
  // reported.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
#if defined(_WIN32)
  fs::create_directory(path, ec);
  if (ec) throw SystemError(ec, ec.message() + ": " + path.string());
#else
  // Passing the mode at creation leaves no moment with wider permissions.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) throw ErrnoError(errno, path.string());
#endif
}

const char* SourceText(DataFolderSource source) {
  switch (source) {
    case DataFolderSource::Option: return "--home";
    case DataFolderSource::Environment: return kHomeVariable;
    case DataFolderSource::ProgramFolder: return "the program folder";
    case DataFolderSource::UserFolder: return "the user's data folder";
  }
  return "";
}

}  // namespace quarro
