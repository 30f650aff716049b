/*
 * Builds snapshot records in memory, turns them into text and writes that to a file with a chosen
 * modified time. In the other direction, flattens a built tree into rows that tests can compare
 * and print. The scripted host counts and logs the pauses of a read and can cancel at one of them.
 */
#include "tests/tree/tree_test_support.h"

#include <cstdio>

#include "tests/support/temp_tree.h"

namespace quarro::test {

std::vector<SnapshotLine> ExampleSnapshot() {
  return {{"c:\\b\\", 1000},   {"c:\\b\\", 3000}, {"c:\\a\\x\\", 2048},
          {"c:\\a\\", 599808}, {"c:\\", 5120},    {"c:\\", 100}};
}

std::vector<SnapshotLine> ExampleSnapshotWithoutRoot() {
  std::vector<SnapshotLine> lines = ExampleSnapshot();
  // Works only while the root's two records stay last of the six.
  lines.resize(4);
  return lines;
}

std::string SnapshotText(const std::vector<SnapshotLine>& lines) {
  std::string text;
  int n = 0;
  for (const SnapshotLine& line : lines) {
    // The number runs on across folders, so the example's files are f1.txt to f6.txt and no name
    // repeats.
    text += std::to_string(line.size) + ",\"1/5/98 3:04:05 PM   \",\"" + line.dir + "\",\"f" + std::to_string(++n) +
            ".txt\"\r\n";
  }
  return text;
}

std::vector<SnapshotLine> ManyRecords(int count, bool folderEach) {
  std::vector<SnapshotLine> lines;
  lines.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    char dir[32];
    // Folder numbers count down: with count 3 the records go to f000003, f000002, f000001.
    std::snprintf(dir, sizeof dir, "c:\\f%06d\\", folderEach ? count - i : 1);
    lines.push_back({dir, 1024});
  }
  return lines;
}

void PrintTo(const NodeRow& n, std::ostream* os) {
  *os << n.index << " parent " << n.parent << " '" << n.text << "' " << n.image << "/" << n.expandedImage << " tag '"
      << n.tag << "' " << (n.expanded ? "expanded" : "collapsed") << (n.selected ? " selected" : "");
}

std::vector<NodeRow> Rows(const FolderTree& tree) {
  std::vector<NodeRow> rows;
  for (std::size_t i = 0; i < tree.Count(); ++i) {
    const TreeNode& n = tree.nodes[i];
    // Node indexes start at 1, the vector at 0.
    rows.push_back({static_cast<int>(i + 1), n.parent, tree.Text(n, NumberSigns{}), std::string(PictureKey(n.image)),
                    std::string(PictureKey(n.expandedImage)), std::string(tree.Tag(n)), n.expanded, n.selected});
  }
  return rows;
}

FolderEntry Entry(std::string path, std::int64_t files, std::int64_t bytes) {
  // Must come before the return, which moves path away.
  const FolderKind kind = KindOf(path);
  return FolderEntry{std::move(path), kind, files, bytes};
}

void WriteSnapshotBytes(const std::string& path, const std::string& bytes, std::int64_t mtime) {
  WriteFileBytes(path, bytes);
  // Set last, since writing the file would renew its time.
  SetModifiedTime(path, mtime);
}

void WriteSnapshot(const std::string& path, const std::vector<SnapshotLine>& lines, std::int64_t mtime) {
  WriteSnapshotBytes(path, SnapshotText(lines), mtime);
}

void ScriptedReadHost::LetEventsRun() {
  log.emplace_back("pause");
  // The first pause counts as 1, so a cancelAtPause of 0 never matches.
  if (++pauses != cancelAtPause) return;
  if (state_.StopOrEnd() == QuitAction::CancelTree) log.emplace_back("CancelTree");
}

}  // namespace quarro::test
