/*
 * Reads and edits a drive's text list of exclusion patterns and builds from it the set that a walk
 * consults. Nothing is held between calls: a read or an edit checks the data folder and then loads
 * the lines afresh, and an edit changes them in memory before writing them all back. Reading,
 * adding and removing compare the same trimmed text and pass over the same empty lines and
 * comments.
 */
#include "runs/exclusion_list.h"

#include <algorithm>
#include <system_error>

#include "engine/drive_names.h"
#include "platform/api/error.h"
#include "platform/own_lines.h"

namespace quarro {
namespace {

// The empty test must come first: front() on an empty view is undefined.
bool SaysNothing(std::string_view line) {
  const std::string_view text = TrimPattern(line);
  return text.empty() || text.front() == '#';
}

std::string DriveOf(char letter) { return std::string{letter, ':'}; }

}  // namespace

// No separator is put between the two parts.
std::string ExclusionListPath(const std::string& homePath, char letter) { return homePath + ExclusionListName(letter); }

ExclusionList ReadExclusionList(FileSystem& fs, const std::string& homePath, char letter) {
  // Before anything in it is read: a folder others may change could hand a
  // run a list that hides their files.
  fs.CheckDataFolder(homePath);
  const std::string path = ExclusionListPath(homePath, letter);
  const std::vector<std::string> lines = ReadOwnLines(fs, path);
  ExclusionList list;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (SaysNothing(lines[i])) continue;
    const std::string_view pattern = TrimPattern(lines[i]);
    if (const std::string why = PatternProblem(pattern); !why.empty()) {
      std::string problem = path;
      problem.append(" line ").append(std::to_string(i + 1)).append(": ").append(why).append(": ").append(pattern);
      list.problems.push_back(std::move(problem));
    } else {
      // Copied, because the view points into lines, which is gone after the return.
      list.patterns.emplace_back(pattern);
    }
  }
  return list;
}

std::string AddExclusion(FileSystem& fs, const std::string& homePath, char letter, std::string_view pattern) {
  pattern = TrimPattern(pattern);
  if (pattern.empty()) return "a pattern cannot be empty";
  if (const std::string why = PatternProblem(pattern); !why.empty()) {
    return std::string(pattern) + " cannot be a pattern: " + why;
  }
  fs.CheckDataFolder(homePath);
  const std::string path = ExclusionListPath(homePath, letter);
  std::vector<std::string> lines = ReadOwnLines(fs, path);
  // The match is exact, so *.TMP and *.tmp are two patterns, and a commented-out copy does not
  // count as there.
  const bool there = std::any_of(lines.begin(), lines.end(), [pattern](const std::string& line) {
    return !SaysNothing(line) && TrimPattern(line) == pattern;
  });
  if (there) return DriveOf(letter) + " leaves out " + std::string(pattern) + " already";
  lines.emplace_back(pattern);
  ReplaceOwnLines(fs, path, lines);
  return {};
}

// The pattern is not tested with PatternProblem, so a line that reading rejects can still be
// removed by its text. An empty pattern matches no line and gets the "has no exclusion" answer.
std::string RemoveExclusion(FileSystem& fs, const std::string& homePath, char letter, std::string_view pattern) {
  pattern = TrimPattern(pattern);
  fs.CheckDataFolder(homePath);
  const std::string path = ExclusionListPath(homePath, letter);
  std::vector<std::string> lines = ReadOwnLines(fs, path);
  const std::size_t removed = std::erase_if(
      lines, [pattern](const std::string& line) { return !SaysNothing(line) && TrimPattern(line) == pattern; });
  if (removed == 0) return DriveOf(letter) + " has no exclusion " + std::string(pattern);
  ReplaceOwnLines(fs, path, lines);
  return {};
}

Exclusions LoadExclusions(FileSystem& fs, const std::string& homePath, char letter,
                          const std::vector<std::string>& extra, std::vector<std::string>& problems) {
  Exclusions exclusions;
  ExclusionList list = ReadExclusionList(fs, homePath, letter);
  // These passed PatternProblem while the list was read; the extra patterns have not, so only
  // their result is checked.
  for (const std::string& pattern : list.patterns) exclusions.Add(pattern);
  for (const std::string& pattern : extra) {
    std::string why;
    if (!exclusions.Add(pattern, &why)) {
      throw SystemError(std::errc::invalid_argument, pattern + " cannot be a pattern: " + std::move(why));
    }
  }
  // Assigned last: if an extra pattern throws, the caller's vector is unchanged.
  problems = std::move(list.problems);
  return exclusions;
}

}  // namespace quarro
