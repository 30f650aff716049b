/*
 * Checks how the program settles where its data and its own files live, and how the data folder
 * gets made. The fixture lays out an installed, a built and a copied program in a temporary tree,
 * and a table runs each through ResolveProgramFolders. The option and the variable are handed over
 * as clues, so the test need not change its own environment. Separate tests cover the closing
 * separator and, outside Windows, the mode of a newly made folder and of one already there.
 */
#include "platform/program_folders.h"
#include "platform/api/error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/temp_tree.h"

namespace quarro {
namespace {

using test::TempTree;

// The separator follows the path's own style, not the system's: /opt/quarro gains a slash and
// c:\quarro a backslash. An empty path becomes "./", since a bare "/" would name the root.
TEST(ProgramFolders, APathEndsInExactlyOneSeparator) {
  const struct {
    const char* folder;
    const char* home;
  } cases[] = {
      {"/", "/"},  // a root keeps its one separator
      {"/opt/quarro", "/opt/quarro/"},
      {"/opt/quarro/", "/opt/quarro/"},
      {"c:\\", "c:\\"},
      {"c:\\quarro", "c:\\quarro\\"},
      {"", "./"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithClosingSeparator(c.folder), c.home) << c.folder;
}

// An installed copy (PREFIX/bin beside PREFIX/share/quarro95 with its help
// file), a build folder that is also called bin but has no share folder, and
// a copied folder of its own.
class ChoosingFolders : public ::testing::Test {
 protected:
  ChoosingFolders() {
    t.File("usr/share/quarro95/quarro.hlp", 10);
    t.Folder("usr/bin");
    t.Folder("build/bin");
    t.File("portable/quarro.hlp", 10);
  }
  // The option and the variable stay unset for each case to fill in. The user data folder lies in
  // the temporary tree and is not created there.
  FolderClues Clues(const char* programFolder) const {
    FolderClues clues;
    clues.programFolder = t.Path(programFolder);
    clues.userDataFolder = t.Path("user/.local/share/quarro95");
    return clues;
  }
  TempTree t;
};

// The option wins over the variable, and the variable over the folder the copy would choose
// itself. An empty string counts as not given. Neither of them moves the program's files.
TEST_F(ChoosingFolders, EachCopyFindsItsFilesAndItsData) {
  const struct {
    const char* programFolder;
    std::optional<std::string> option;
    std::optional<std::string> variable;
    const char* data;  // below the temporary root, or absolute
    const char* files;
    DataFolderSource source;
  } cases[] = {
      {"usr/bin", {}, {}, "user/.local/share/quarro95/", "usr/share/quarro95/", DataFolderSource::UserFolder},
      {"usr/bin/", {}, {}, "user/.local/share/quarro95/", "usr/share/quarro95/", DataFolderSource::UserFolder},
      {"usr/bin", {}, "/srv/q", "/srv/q/", "usr/share/quarro95/", DataFolderSource::Environment},
      {"usr/bin", "/tmp/h", "/srv/q", "/tmp/h/", "usr/share/quarro95/", DataFolderSource::Option},
      {"usr/bin", {}, "", "user/.local/share/quarro95/", "usr/share/quarro95/", DataFolderSource::UserFolder},
      {"build/bin", {}, {}, "build/bin/", "build/bin/", DataFolderSource::ProgramFolder},
      {"portable", {}, {}, "portable/", "portable/", DataFolderSource::ProgramFolder},
      {"portable", {}, "/srv/q/", "/srv/q/", "portable/", DataFolderSource::Environment},
      {"portable", "", "/srv/q", "/srv/q/", "portable/", DataFolderSource::Environment},
  };
  for (const auto& c : cases) {
    FolderClues clues = Clues(c.programFolder);
    clues.homeOption = c.option;
    clues.homeVariable = c.variable;
    const ProgramFolders folders = ResolveProgramFolders(clues);
    // The same folder, written with the system's own separators.
    const auto expected = [this](const char* path) {
      // Rows starting with a slash are absolute already; the others get the temporary root in
      // front.
      const std::string full = path[0] == '/' ? std::string(path) : t.Path(path);
      // Normalizing keeps a closing separator, so a result that lacks one still fails the
      // comparison.
      return std::filesystem::path(full).lexically_normal().make_preferred().string();
    };
    const auto got = [](const std::string& path) {
      return std::filesystem::path(path).lexically_normal().make_preferred().string();
    };
    const std::string where = std::string(c.programFolder) + " " + c.option.value_or("-") + " " +
                              c.variable.value_or("-");
    EXPECT_EQ(got(folders.dataPath), expected(c.data)) << where;
    EXPECT_EQ(got(folders.assetPath), expected(c.files)) << where;
    EXPECT_EQ(folders.source, c.source) << where;
    // rfind from position 0 can match only at the start, so it tells whether the row's program
    // folder lies under usr/.
    EXPECT_EQ(folders.installed, std::string(c.programFolder).rfind("usr/", 0) == 0) << where;
  }
}

#if !defined(_WIN32)
TEST(ProgramFolders, TheUsersDataFolderIsMadePrivateWithItsParents) {
  namespace fs = std::filesystem;
  TempTree t;
  // None of the parents exist yet, so the call has to make the whole chain.
  const std::string folder = t.Path("home/.local/share/quarro95/");
  MakePrivateFolder(folder);
  ASSERT_TRUE(fs::is_directory(folder));
  // The mask keeps just the permission bits for owner, group and others.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

  // A folder that is there already keeps the mode its owner gave it.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  MakePrivateFolder(folder);
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

  // A file in its place is a failure, not a folder made elsewhere.
  t.File("blocked", 1);
  // A regular file stands where a parent folder is needed.
  EXPECT_THROW(MakePrivateFolder(t.Path("blocked/quarro95")), SystemError);
}
#endif

}  // namespace
}  // namespace quarro
