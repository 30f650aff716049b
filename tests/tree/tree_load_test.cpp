// The load step without the window: what reaches the user when the snapshot
// is empty, damaged, missing or cancelled, and that the snapshot is closed
// again afterwards.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/fixed_us_settings.h"
#include "platform/system_file_system.h"
#include "tests/support/temp_tree.h"
#include "tests/tree/tree_test_support.h"
#include "tree/tree_load.h"

namespace quarro::test {
namespace {

// Calls LoadTree directly on a snapshot in a temporary folder and checks the end value, the tree,
// the failure text and the host's log. Load() reads whatever the test last wrote to path, so a
// test that writes nothing gets the missing file, and one that writes twice can load twice. A
// scripted cancel travels from host to the load through the shared state. The failure text is
// separate from the end value: a damaged snapshot still ends as Built, but with a text to show.
class LoadStep : public ::testing::Test {
 protected:
  TreeLoadResult Load() { return LoadTree(path, TreeLoadServices{fs, regional, host}); }

  TempTree dir;
  const std::string path = dir.Path("DdfcXDir.ddf");
  TreeBuilding state;
  ScriptedReadHost host{state};
  SystemFileSystem fs;
  FixedUsSettings regional;
};

TEST_F(LoadStep, BuildsAfterTheFormattingStatusAndClosesTheSnapshot) {
  WriteSnapshot(path, ExampleSnapshot(), kTime1998);
  const TreeLoadResult result = Load();
  EXPECT_EQ(result.end, TreeLoadEnd::Built);
  // Six nodes are the two fixed ones plus one for each of the four folder entries.
  EXPECT_EQ(result.tree.Count(), 6u);
  EXPECT_EQ(result.tree.entries.size(), 4u);
  EXPECT_EQ(host.log, std::vector<std::string>{"status:Formatting"});
  EXPECT_FALSE(OpenInThisProcess(path));
  // A second load starts from nothing.
  const TreeLoadResult again = Load();
  EXPECT_EQ(again.tree.nodes, result.tree.nodes);
  EXPECT_EQ(again.tree.entries, result.tree.entries);
}

TEST_F(LoadStep, EmptySnapshotGivesTheTwoFixedNodesWithoutComplaint) {
  WriteSnapshotBytes(path, "", kTime2001);
  const TreeLoadResult result = Load();
  EXPECT_EQ(result.end, TreeLoadEnd::Built);
  ASSERT_EQ(result.tree.Count(), 2u);
  // The date is the snapshot file's own modified time, not the time of the load, which is why the
  // file is written with a known one.
  EXPECT_EQ(Rows(result.tree)[1].text, "Directory Contents as of 2/3/01 4:05:06 AM");
  EXPECT_EQ(result.failure, "");
}

TEST_F(LoadStep, DamagedSnapshotGivesTheFoldersBeforeTheDamageAndSaysWhereOnce) {
  WriteSnapshotBytes(path, SnapshotText({{"c:\\b\\", 1}, {"c:\\a\\", 1}, {"c:\\", 1}}) + "7,\"x\",\"c:\\\"\r\n",
                     kTime1998);
  const TreeLoadResult result = Load();
  EXPECT_EQ(result.end, TreeLoadEnd::Built);
  // Two fixed nodes and the three folders read before the damage. Entries become nodes from last
  // to first, so c:\, read third, is the first folder row.
  ASSERT_EQ(result.tree.Count(), 5u);  // the root's group, being counted at the damage, included
  EXPECT_EQ(Rows(result.tree)[2].tag, "c:\\");
  EXPECT_EQ(result.failure, "Record 4 of " + path + " is damaged; the tree shows the folders before it.");
  EXPECT_FALSE(OpenInThisProcess(path));

  WriteSnapshotBytes(path, "7,\"x\",\"c:\\\"\r\n", kTime1998);
  const TreeLoadResult none = Load();
  EXPECT_EQ(none.tree.Count(), 2u);
  // With nothing read before the damage the text changes, and just the two fixed nodes remain.
  EXPECT_EQ(none.failure, "Record 1 of " + path + " is damaged; the tree shows no folder.");
}

TEST_F(LoadStep, MissingSnapshotFailsWithTheSystemsDescription) {
  const TreeLoadResult result = Load();
  EXPECT_EQ(result.end, TreeLoadEnd::Failed);
  // A failed load has not even the fixed nodes, unlike an empty snapshot, which has two.
  EXPECT_EQ(result.tree.Count(), 0u);
  EXPECT_EQ(result.failure, "No such file or directory: " + path);
  EXPECT_FALSE(OpenInThisProcess(path));
}

#if !defined(_WIN32)  // Windows has no FIFOs
TEST_F(LoadStep, AFifoInPlaceOfTheSnapshotIsRefusedNotWaitedOn) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  std::atomic<bool> done{false};
  std::thread unblock([&] {  // a load that would wait on the FIFO is let go after 10 s, and fails below
    for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Opening for both reading and writing does not block on a FIFO, and closing again leaves a
    // waiting reader at end of file.
    if (!done) ::close(::open(path.c_str(), O_RDWR | O_NONBLOCK));
  });
  const auto start = std::chrono::steady_clock::now();
  const TreeLoadResult result = Load();
  // Set before the join, so the helper leaves within one 10 ms step instead of running its full
  // 1000 steps.
  done = true;
  unblock.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(result.failure, "Path/File access error: " + path + " is a FIFO, not a regular file");
  EXPECT_EQ(result.tree.Count(), 0u);
}
#endif

TEST_F(LoadStep, CancelledReadBuildsNothing) {
  // 700 records pass the pause at 500 files, where the cancel is scripted.
  WriteSnapshot(path, ManyRecords(700, true), kTime1998);
  host.cancelAtPause = 1;
  const TreeLoadResult result = Load();
  EXPECT_EQ(result.end, TreeLoadEnd::Cancelled);
  EXPECT_EQ(result.tree.Count(), 0u);
  // A cancel is the user's own choice, so it carries no text to report.
  EXPECT_EQ(result.failure, "");
  EXPECT_EQ(host.log, (std::vector<std::string>{"pause", "CancelTree", "status:Building Tree: 500 Files So Far"}));
}

}  // namespace
}  // namespace quarro::test
