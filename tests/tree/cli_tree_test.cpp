// quarro-cli tree, end to end: the example drive's node list exactly, and
// the exits for a drive without a snapshot and for a damaged one.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "tests/support/temp_tree.h"
#include "tests/tree/tree_test_support.h"

namespace quarro::test {
namespace {

// Runs the real command-line program as a child process and compares its exit status, standard
// output and error text with exact strings. The fixture makes a program folder and a drive folder;
// a test writes a snapshot into the first, or leaves it out, and then calls Tree, which returns a
// CliRun. A status of -1 stands for a process that did not exit normally.
struct CliRun {
  int status = -1;
  std::string out, err;
};

class CliTree : public ::testing::Test {
 protected:
  CliTree() {
    t.Folder("home");
    t.Folder("drive");
  }
  // The drive option maps c to the temporary folder, while the letter goes to the tree command as
  // given, so a test can pass "c:" or "c".
  CliRun Tree(const char* letter = "c:") {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The snapshot's time in English (United States) form, in UTC.
    env.insert("LC_ALL", "en_US.UTF-8");
    env.insert("TZ", "UTC");
    p.setProcessEnvironment(env);
    p.start(QUARRO_CLI_PATH, {"--home", QString::fromStdString(t.Path("home")), "--drive",
                              QString::fromStdString("c=" + t.Path("drive")), "tree", letter});
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
  }
  std::string Snapshot() const { return t.Path("home/DdfcXDir.ddf"); }

  TempTree t;
};

// These rows open the output whenever a snapshot exists, even an empty one. The first field is the
// row's number and the second its parent's, 0 for none. The date is kTime1998, which the tests
// pass when they write the snapshot.
const char* const kFixedNodes =
    "1\t0\tmaster\t\t\t1\t1\t Click the Plus (+) Sign to View Contents, Click (X) to Exit\n"
    "2\t1\tresults\tresults2\tre\t0\t0\tDirectory Contents as of 1/5/98 3:04:05 PM\n";

TEST_F(CliTree, PrintsTheExampleDrive) {
  WriteSnapshotBytes(Snapshot(),
                     "1000,\"1/5/98 3:04:05 PM   \",\"c:\\b\\\",\"x.txt\"\r\n"
                     "3000,\"1/5/98 3:04:05 PM   \",\"c:\\b\\\",\"y.txt\"\r\n"
                     "2048,\"1/5/98 3:04:05 PM   \",\"c:\\a\\x\\\",\"z.txt\"\r\n"
                     "599808,\"1/5/98 3:04:05 PM   \",\"c:\\a\\\",\"w.txt\"\r\n"
                     "5120,\"1/5/98 3:04:05 PM   \",\"c:\\\",\"r.txt\"\r\n"
                     "100,\"1/5/98 3:04:05 PM   \",\"c:\\\",\"s.txt\"\r\n",
                     kTime1998);
  const CliRun run = Tree();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string(kFixedNodes) +
                         "3\t2\tfolder\tfolder2\tc:\\\t1\t0\t    5K, c:\\ (2 Files)\n"
                         "4\t3\tfolder\tfolder2\tc:\\a\\\t1\t0\t  586K, c:\\a\\ (1 File)\n"
                         "5\t4\tfolder\tfolder\tc:\\a\\x\\\t1\t0\t    2K, c:\\a\\x\\ (1 File)\n"
                         "6\t3\tfolder\tfolder\tc:\\b\\\t1\t0\t    4K, c:\\b\\ (2 Files)\n");
}

TEST_F(CliTree, PrintsTheExampleDriveWithoutTheRootsFiles) {
  WriteSnapshot(Snapshot(), ExampleSnapshotWithoutRoot(), kTime1998);
  const CliRun run = Tree();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string(kFixedNodes) +
                         "3\t2\tfolder\tfolder2\tc:\\a\\\t1\t0\t  586K, c:\\a\\ (1 File)\n"
                         "4\t3\tfolder\tfolder\tc:\\a\\x\\\t1\t0\t    2K, c:\\a\\x\\ (1 File)\n"
                         "5\t2\tfolder\tfolder\tc:\\b\\\t1\t0\t    4K, c:\\b\\ (2 Files)\n");
}

// Nothing goes to standard output here, not even the fixed rows.
TEST_F(CliTree, DriveWithoutSnapshotExitsWithThree) {
  const CliRun run = Tree("c");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Quarro Has No Data File for c: [drive] yet.\n");
}

TEST_F(CliTree, EmptyAndDamagedSnapshots) {
  // An empty file is a valid snapshot and exits with 0, unlike a missing one, which exits with 3.
  WriteSnapshotBytes(Snapshot(), "", kTime1998);
  CliRun run = Tree();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kFixedNodes);

  // The third line is no record, so the run exits with 1 but still prints the two folders read
  // before it, sorted. One byte each rounds down to 0K.
  WriteSnapshotBytes(Snapshot(), SnapshotText({{"c:\\b\\", 1}, {"c:\\a\\", 1}}) + "oops\r\n", kTime1998);
  run = Tree();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, std::string(kFixedNodes) + "3\t2\tfolder\tfolder\tc:\\a\\\t1\t0\t    0K, c:\\a\\ (1 File)\n" +
                         "4\t2\tfolder\tfolder\tc:\\b\\\t1\t0\t    0K, c:\\b\\ (1 File)\n");
  EXPECT_EQ(run.err, "Record 3 of " + Snapshot() + " is damaged; the tree shows the folders before it.\n");
}

}  // namespace
}  // namespace quarro::test
