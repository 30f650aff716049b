// Where the program keeps its data and where it finds its own files.
//
// A copy that runs from a folder of its own (the build folder, a folder the
// user copied the programs and their pictures into) keeps everything in that
// folder, as it always has. An installed copy (the programs in PREFIX/bin,
// their pictures, sounds and help in PREFIX/share/quarro95) reads those from
// the share folder and keeps its snapshots, ddf.tmp, the settings file and
// drives.txt in the user's own data folder, which it makes private (0700) on
// first use. QUARRO_HOME, or quarro-cli's --home, names the data folder
// outright.
#pragma once

#include <optional>
#include <string>

namespace quarro {

// The name of both the share folder and the user's data folder.
inline constexpr const char* kProgramFolderName = "quarro95";

// The environment variable that names the data folder.
inline constexpr const char* kHomeVariable = "QUARRO_HOME";

enum class DataFolderSource {
  Option,         // --home DIR
  Environment,    // QUARRO_HOME
  ProgramFolder,  // a copy that runs from a folder of its own
  UserFolder,     // an installed copy: the user's data folder
};

struct ProgramFolders {
  std::string dataPath;   // snapshots, ddf.tmp, settings, drives.txt, reports; with its closing separator
  std::string assetPath;  // pictures, sounds and help; with its closing separator
  DataFolderSource source = DataFolderSource::ProgramFolder;
  bool installed = false;  // the program's files come from PREFIX/share/quarro95
};

// What the choice is made from. Empty optionals are not given; an empty
// QUARRO_HOME counts as not set.
struct FolderClues {
  std::string programFolder;                // the folder of the program file
  std::optional<std::string> homeOption;    // --home
  std::optional<std::string> homeVariable;  // QUARRO_HOME
  std::string userDataFolder;               // e.g. ~/.local/share/quarro95
};

// The share folder of an installed copy whose programs are in
// `programFolder`: "PREFIX/share/quarro95/" when the program folder is
// PREFIX/bin and that folder holds the help file, else nullopt.
std::optional<std::string> InstalledShareFolder(const std::string& programFolder);

// Chooses the two folders. Touches nothing but the share folder's help file.
ProgramFolders ResolveProgramFolders(const FolderClues& clues);

// Makes the user's data folder when it is missing: its parents as the
// system makes folders, the folder itself private to its owner (0700).
// Throws SystemError when it cannot be made.
void MakePrivateFolder(const std::string& folder);

// "the user's data folder", "QUARRO_HOME", ...: how the data folder was
// chosen, for messages and `quarro-cli where`.
const char* SourceText(DataFolderSource source);

// A folder path with one closing separator; a root keeps the one it has,
// and a folder written the Windows way keeps its backslash.
std::string WithClosingSeparator(std::string folder);

}  // namespace quarro
