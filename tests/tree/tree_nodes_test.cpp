// The node list built from the folder entries: the example drive, a
// snapshot written by a real walk, and snapshots of odd forms.
#include <gtest/gtest.h>

#include "platform/fixed_us_settings.h"
#include "platform/system_file_system.h"
#include "runs/scan_run.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_tree.h"
#include "tests/tree/tree_test_support.h"
#include "tree/tree_load.h"
#include "tree/tree_nodes.h"

namespace quarro {
namespace test {
namespace {

const std::string kInstruction(kInstructionText);
const std::string kHeading = "Directory Contents as of 1/5/98 3:04:05 PM";

// Loads the snapshot of these lines as the tree window does.
std::vector<NodeRow> TreeOf(const std::vector<SnapshotLine>& lines) {
  TempTree dir;
  const std::string path = dir.Path("DdfcXDir.ddf");
  WriteSnapshot(path, lines, kTime1998);
  WorkState state;
  ScriptedReadHost host(state);
  SystemFileSystem fs;
  FixedUsSettings regional;
  TreeLoadResult result = LoadTree(path, TreeLoadServices{fs, regional, host});
  EXPECT_EQ(result.end, TreeLoadEnd::Built);
  EXPECT_EQ(result.failure, "");
  return Rows(result.tree);
}

TEST(BuildTree, ExampleDriveWithFilesInTheRoot) {
  const std::vector<NodeRow> expected = {
      {1, 0, kInstruction, "master", "", "", true, true},
      {2, 1, kHeading, "results", "results2", "re", false, false},
      {3, 2, "    5K, c:\\ (2 Files)", "folder", "folder2", "c:\\", true, false},
      {4, 3, "  586K, c:\\a\\ (1 File)", "folder", "folder2", "c:\\a\\", true, false},
      {5, 4, "    2K, c:\\a\\x\\ (1 File)", "folder", "folder", "c:\\a\\x\\", true, false},
      {6, 3, "    4K, c:\\b\\ (2 Files)", "folder", "folder", "c:\\b\\", true, false},
  };
  EXPECT_EQ(TreeOf(ExampleSnapshot()), expected);
}

TEST(BuildTree, ExampleDriveWithoutFilesInTheRoot) {
  const std::vector<NodeRow> expected = {
      {1, 0, kInstruction, "master", "", "", true, true},
      {2, 1, kHeading, "results", "results2", "re", false, false},
      {3, 2, "  586K, c:\\a\\ (1 File)", "folder", "folder2", "c:\\a\\", true, false},
      {4, 3, "    2K, c:\\a\\x\\ (1 File)", "folder", "folder", "c:\\a\\x\\", true, false},
      {5, 2, "    4K, c:\\b\\ (2 Files)", "folder", "folder", "c:\\b\\", true, false},
  };
  EXPECT_EQ(TreeOf(ExampleSnapshotWithoutRoot()), expected);
}

TEST(BuildTree, FilesOnlyInTheRootGiveOneClosedFolderNode) {
  const std::vector<NodeRow> nodes = TreeOf({{"c:\\", 10}, {"c:\\", 20}});
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[2].parent, 2);
  EXPECT_EQ(nodes[2].expandedImage, "folder");
  EXPECT_EQ(nodes[2].text, "    0K, c:\\ (2 Files)");
}

TEST(BuildTree, SnapshotOfARealWalk) {
  // Top-level folders a (with a folder five levels below it), B and b
  // (letter case apart) and c (no files of its own, two subfolders that have).
  TempTree t;
  t.File("drive/r.txt", 100);
  t.File("drive/a/a.txt", 2048);
  t.File("drive/a/x/y/z/w/v/deep.txt", 10);
  t.File("drive/B/u.txt", 1);
  t.File("drive/b/l.txt", 1);
  t.File("drive/c/x/f.txt", 1);
  t.File("drive/c/y/g.txt", 1);
  const std::string home = t.Path("home/");
  t.Folder("home");

  SystemFileSystem fs;
  FixedUsSettings regional;
  WorkState state;
  RecordingHost runHost(state);
  ScanRequest request;
  request.drive = Drive{'c', "c:", t.Path("drive")};
  request.names = DriveNamesOf(request.drive.text, home);
  ASSERT_EQ(ScanRun(RunServices{fs, regional, runHost, state.Token(), home}, request).Execute(), RunOutcome::Finished);

  ScriptedReadHost host(state);
  const TreeLoadResult result = LoadTree(request.names.snapshotPath, TreeLoadServices{fs, regional, host});
  ASSERT_EQ(result.end, TreeLoadEnd::Built);
  const std::vector<NodeRow> nodes = Rows(result.tree);

  struct Placed {
    std::string tag, parentTag, expandedImage;
  };
  std::vector<Placed> placed;
  for (std::size_t i = 2; i < nodes.size(); ++i) {
    const NodeRow& n = nodes[i];
    placed.push_back({n.tag, nodes[static_cast<std::size_t>(n.parent - 1)].tag, n.expandedImage});
  }
  const std::vector<Placed> expected = {
    {"c:\\", "re", "folder2"},
    {"c:\\a\\", "c:\\", "folder2"},
    {"c:\\a\\x\\y\\z\\w\\v\\", "c:\\a\\", "folder"},
    {"c:\\B\\", "c:\\", "folder"},
#if !defined(_WIN32)  // where letter case makes no other name, b is B
    {"c:\\b\\", "c:\\", "folder"},
#endif
    {"c:\\c\\x\\", "c:\\", "folder2"},
    {"c:\\c\\y\\", "c:\\c\\x\\", "folder"},
  };
  ASSERT_EQ(placed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(placed[i].tag, expected[i].tag) << i;
    EXPECT_EQ(placed[i].parentTag, expected[i].parentTag) << placed[i].tag;
    EXPECT_EQ(placed[i].expandedImage, expected[i].expandedImage) << placed[i].tag;
  }
  EXPECT_EQ(nodes[3].text, "    2K, c:\\a\\ (1 File)");
}

TEST(BuildTree, DriveEntryNeverContinuesAGroup) {
  // The grouping key of a root leaves out its first character, so the roots
  // of drives with equal file counts share one key (":\ (1 File"). Three such
  // roots follow each other: each opens a group of its own under the group
  // parent of the moment, never a child of the root read before it.
  const FolderEntries e = {Entry("c:\\", 1), Entry("d:\\", 1), Entry("e:\\", 1)};
  auto key = [&e](std::size_t i) { return GroupKey(e[i].kind, EntryLabel(e[i].path, e[i].files)); };
  ASSERT_EQ(key(1), key(2));
  ASSERT_EQ(key(0), key(1));

  const std::vector<NodeRow> expected = {
      {1, 0, kInstruction, "master", "", "", true, true},
      {2, 1, "Directory Contents as of now", "results", "results2", "re", false, false},
      {3, 2, "    0K, e:\\ (1 File)", "folder", "folder2", "e:\\", true, false},
      {4, 3, "    0K, d:\\ (1 File)", "folder", "folder2", "d:\\", true, false},  // a group head: shows an open folder
      {5, 4, "    0K, c:\\ (1 File)", "folder", "folder", "c:\\", true, false},   // under d:\, not in e:\'s group
  };
  EXPECT_EQ(Rows(BuildTree(e, "now")), expected);

  // File order: the root twice, with a lower folder between: the second root
  // entry opens a group of its own, not a child of c:\a\.
  const std::vector<NodeRow> nodes = Rows(BuildTree({Entry("c:\\", 1), Entry("c:\\a\\", 1), Entry("c:\\", 1)}, "now"));
  ASSERT_EQ(nodes.size(), 5u);
  EXPECT_EQ(nodes[2].parent, 2);  // the first root entry handled: its group under the heading
  EXPECT_EQ(nodes[3].parent, 3);  // c:\a\ under it
  EXPECT_EQ(nodes[4].parent, 3);  // the second root entry opens a group of its own, not a child of c:\a\ (node 4)
  EXPECT_EQ(nodes[3].expandedImage, "folder");  // closed off by the new group
  EXPECT_EQ(nodes[4].expandedImage, "folder");  // the last folder node
}

TEST(BuildTree, EntriesOfOddFormsArePlacedWithoutFailing) {
  const FolderEntries e = {
      Entry("abcd\\\\", 1),  // a folder below the root whose key is empty, as the key before the first
      Entry("abcde", 1),     // no backslash at all
      Entry("c:\\x", 1),     // no closing backslash
  };
  ASSERT_EQ(e[0].kind, FolderKind::BelowRoot);
  ASSERT_EQ(e[1].kind, FolderKind::OtherForm);
  EXPECT_EQ(GroupKey(FolderKind::OtherForm, "c:\\x (1 File)"), "x");
  EXPECT_EQ(GroupKey(FolderKind::OtherForm, "abcde (1 File)"), "abcde (1 File)");
  EXPECT_EQ(GroupKey(FolderKind::BelowRoot, "abcd\\\\ (1 File)"), "");

  const std::vector<NodeRow> nodes = Rows(BuildTree(e, "now"));
  ASSERT_EQ(nodes.size(), 5u);
  for (std::size_t i = 2; i < nodes.size(); ++i) EXPECT_EQ(nodes[i].parent, 2) << nodes[i].tag;
}

TEST(BuildTree, NoEntriesGiveTheTwoFixedNodes) {
  const std::vector<NodeRow> nodes = TreeOf({});
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_TRUE(nodes[0].selected);
  EXPECT_FALSE(nodes[1].expanded);
  EXPECT_EQ(nodes[1].text, kHeading);
}

}  // namespace
}  // namespace test
}  // namespace quarro
