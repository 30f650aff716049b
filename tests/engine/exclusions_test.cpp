// The patterns of what a walk leaves out: what each form matches, what is
// refused and why, and how an old record's folder text is read against them.
#include "engine/exclusions.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quarro {
namespace {

// "home/ann/.cache" as the walk hands it over: the folders, then the name.
bool Excludes(const Exclusions& exclusions, std::string_view path, bool isFolder) {
  std::vector<std::string_view> names;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  const std::string_view name = names.back();
  names.pop_back();
  return exclusions.Excludes(names, name, isFolder);
}

constexpr bool kFolder = true;
constexpr bool kFile = false;

TEST(Exclusions, EachFormMatchesWhatItSays) {
  const struct {
    const char* pattern;
    const char* path;
    bool isFolder;
    bool excluded;
  } cases[] = {
      // A name alone matches the last name, at any depth; * within one name.
      {"*.tmp", "a.tmp", kFile, true},
      {"*.tmp", "x/y/a.tmp", kFile, true},
      {"*.tmp", "x/y.tmp", kFolder, true},
      {"*.tmp", ".tmp", kFile, true},
      {"*.tmp", "a.tmpx", kFile, false},
      {"*.tmp", "a.tmp/b", kFile, false},  // below a folder that matches: the walk never gets there
      {"core.*", "core.1234", kFile, true},
      {"core.*", "core", kFile, false},
      {"node_modules", "a/b/node_modules", kFolder, true},
      {"node_modules", "a/b/node_modules", kFile, true},
      {"node_modules", "a/node_modules2", kFolder, false},
      {"a*b*c", "axxbyyc", kFile, true},
      {"a*b*c", "axxbyy", kFile, false},
      {"a*b*c", "abcbc", kFile, true},
      // A trailing / matches folders only.
      {"cache/", "home/ann/cache", kFolder, true},
      {"cache/", "home/ann/cache", kFile, false},
      {"*/", "a", kFolder, true},
      {"*/", "a", kFile, false},
      // A leading / anchors at the root.
      {"/tmp", "tmp", kFolder, true},
      {"/tmp", "tmp", kFile, true},
      {"/tmp", "var/tmp", kFolder, false},
      {"/var/tmp/", "var/tmp", kFolder, true},
      {"/var/tmp/", "x/var/tmp", kFolder, false},
      // More names match the last names of the path.
      {"*/node_modules", "node_modules", kFolder, false},
      {"*/node_modules", "app/node_modules", kFolder, true},
      {"*/node_modules", "a/b/node_modules", kFolder, true},
      {"home/*/.cache", "home/ann/.cache", kFolder, true},
      {"home/*/.cache", "mnt/home/ann/.cache", kFolder, true},
      {"home/*/.cache", "home/.cache", kFolder, false},
      {"home/*/.cache", "home/ann/x/.cache", kFolder, false},
      // ** stands for any number of whole names, none too.
      {"home/**/.cache", "home/.cache", kFolder, true},
      {"home/**/.cache", "home/a/b/c/.cache", kFolder, true},
      {"home/**/.cache", "home/a/b/c/cache", kFolder, false},
      {"/a/**", "a", kFolder, true},
      {"/a/**", "a/b/c", kFile, true},
      {"/a/**", "b/a/c", kFile, false},
      {"**/build", "build", kFolder, true},
      {"**/build", "x/y/build", kFolder, true},
      {"/**/build/**/*.o", "build/x.o", kFile, true},
      {"/**/build/**/*.o", "src/build/a/b/x.o", kFile, true},
      {"/**/build/**/*.o", "src/build/a/b/x.c", kFile, false},
      // ? is one character, not one byte; classes.
      {"?.log", "a.log", kFile, true},
      {"?.log", "ab.log", kFile, false},
      {"?.log", "\xC3\xA9.log", kFile, true},  // é
      {"[abc].txt", "b.txt", kFile, true},
      {"[abc].txt", "d.txt", kFile, false},
      {"[!abc].txt", "d.txt", kFile, true},
      {"[^abc].txt", "a.txt", kFile, false},
      {"[a-c]x", "bx", kFile, true},
      {"[a-c]x", "Bx", kFile, false},
      {"[]]x", "]x", kFile, true},
      {"[a-]x", "-x", kFile, true},
      {"[#]notes", "#notes", kFile, true},
      // Letter case counts here.
      {"*.TMP", "a.tmp", kFile, false},
      {"Cache/", "cache", kFolder, false},
  };
  for (const auto& c : cases) {
    Exclusions exclusions(LetterCase::Exact);
    ASSERT_TRUE(exclusions.Add(c.pattern)) << c.pattern;
    EXPECT_EQ(Excludes(exclusions, c.path, c.isFolder), c.excluded) << c.pattern << " on " << c.path;
  }
}

TEST(Exclusions, WhereLetterCaseIsIgnoredEveryFormIgnoresIt) {
  const struct {
    const char* pattern;
    const char* path;
    bool excluded;
  } cases[] = {
      {"*.TMP", "a.tmp", true},      {"CORE.*", "core.12", true},
      {"Cache", "home/CACHE", true}, {"/Program Files/**/*.LOG", "program files/app/x.log", true},
      {"[A-C]x", "bX", true},        {"\xC3\x84rger", "\xC3\xA4RGER", true},  // Ärger, äRGER
      {"*.tmp", "a.tmpx", false},
  };
  for (const auto& c : cases) {
    Exclusions exclusions(LetterCase::Ignored);
    ASSERT_TRUE(exclusions.Add(c.pattern)) << c.pattern;
    EXPECT_EQ(Excludes(exclusions, c.path, kFile), c.excluded) << c.pattern << " on " << c.path;
  }
}

TEST(Exclusions, APatternThatCannotBeTakenSaysWhy) {
  const struct {
    const char* pattern;
    const char* why;  // empty: taken
  } cases[] = {
      {"", "it is empty"},
      {"   ", "it is empty"},
      {"#notes", "a pattern cannot begin with #, which makes a line a comment; [#] stands for it"},
      {"a\\b", "a backslash cannot stand in a pattern: names are joined by / on every system"},
      {"/", "it names no file or folder"},
      {"//", "it names no file or folder"},
      {"a//b", "it has two / with no name between them"},
      {"../etc", "a name in a pattern cannot be . or .."},
      {"a/./b", "a name in a pattern cannot be . or .."},
      {"[abc", "it has a [ with no ] to close it"},
      {"x[]", "it has a [ with no ] to close it"},
      {"*", "it would leave out the whole drive"},
      {"**", "it would leave out the whole drive"},
      {"/*", "it would leave out the whole drive"},
      {"**/*", "it would leave out the whole drive"},
      {"?*", "it would leave out the whole drive"},
      {"/*?**", "it would leave out the whole drive"},
      {"[!x]*", ""},  // names that begin with x stay
      {"??*", ""},    // names of one character stay
      {"*/", ""},     // the root's own files stay
      {"*/*", ""},
      {"  *.tmp  ", ""},  // the blanks around a pattern are not part of it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PatternProblem(c.pattern), c.why) << "[" << c.pattern << "]";
    Exclusions exclusions;
    EXPECT_EQ(exclusions.Add(c.pattern), std::string(c.why).empty()) << c.pattern;
    EXPECT_EQ(exclusions.Empty(), !std::string(c.why).empty()) << c.pattern;
  }
}

TEST(Exclusions, OnlyPatternsOfMoreThanANameLookAtTheFoldersAbove) {
  Exclusions names(LetterCase::Exact);
  names.Add("*.tmp");
  names.Add("node_modules/");
  EXPECT_FALSE(names.NeedsWay());
  // Handed no folders at all, a name is still matched wherever it lies.
  EXPECT_TRUE(names.Excludes({}, "node_modules", true));

  Exclusions anchored(LetterCase::Exact);
  anchored.Add("/tmp");
  EXPECT_TRUE(anchored.NeedsWay());
}

TEST(RecordExclusion, ReadsTheFoldersOfARecordBelowTheDriveRoot) {
  Exclusions exclusions(LetterCase::Exact);
  exclusions.Add(".cache/");
  exclusions.Add("/tmp");
  exclusions.Add("*.o");
  RecordExclusion records(exclusions);
  const struct {
    const char* folder;
    const char* name;
    bool excluded;
  } cases[] = {
      {"c:\\home\\ann\\.cache\\x\\", "f", true},  // a folder above it matches
      {"c:\\home\\ann\\.cache\\x\\", "g", true},  // the same folder again
      {"c:\\home\\ann\\", ".cache", false},       // a file of that name: the pattern asks for a folder
      {"c:\\home\\ann\\", "main.o", true},
      {"c:\\home\\ann\\", "main.c", false},
      {"c:\\tmp\\", "a", true},
      {"c:\\", "tmp", true},
      {"c:\\var\\tmp\\", "a", false},
      {"c:\\", "a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(records.Excludes(c.folder, c.name), c.excluded) << c.folder << c.name;

  const Exclusions none;
  RecordExclusion nothing(none);
  EXPECT_FALSE(nothing.Excludes("c:\\tmp\\", "a"));
}

}  // namespace
}  // namespace quarro
