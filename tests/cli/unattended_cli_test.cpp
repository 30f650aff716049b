// What a scheduled run leaves for the user who did not watch it: an exit
// status that tells what was committed and kept, and one line that says why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/support/temp_tree.h"

namespace quarro {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::ReadFileBytes;
using test::RunCli;
using test::StartCli;
using test::TempTree;
using test::WaitForCli;
using test::WriteFileBytes;

// Runs the real command line program against a temporary drive and a temporary data folder, and
// judges each run by what it leaves behind. A test fills the drive and usually commits a first
// snapshot with `init`; it then changes the drive, the snapshot or the surroundings and runs a
// second command. The exit status, the error text, the snapshot's bytes and the count of history
// files then show whether the run committed. The helpers read the disk afresh at each call, so a
// test must save the earlier snapshot before the run it compares with.
class Unattended : public test::CliFixture {
 protected:
  std::string Snapshot() const { return ReadFileBytes(home.Path("DdfcXDir.ddf")); }
  std::string Report() const { return home.Path("r.rpt"); }
  CliResult Update(std::vector<std::string> more = {}) {
    std::vector<std::string> command = {"update", "c:", "--report", Report()};
    command.insert(command.end(), more.begin(), more.end());
    return RunCli(Args(command));
  }
  // Counts history entries by file name alone, folders included. If the history folder cannot be
  // opened, the iterator starts at its end and the count is 0.
  std::size_t HistoryRuns() const {
    std::size_t runs = 0;
    std::error_code ec;
    for (fs::directory_iterator it(home.Path("history/c"), ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      // The length is tested first, so index 8 is always in range. 20000101T000000Z.jsonl passes:
      // the stamp fills 16 characters with its T at index 8, and the suffix follows.
      runs += name.size() > 16 && name[8] == 'T' && name.ends_with(".jsonl") ? 1 : 0;
    }
    return runs;
  }
};

// Splits at newlines and drops them. A final newline adds no empty entry, so comparing with a
// one-element vector proves that exactly one line was printed; empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TEST_F(Unattended, ADamagedSnapshotIsExitStatusFourWithOneLineAndLeftOutOfGrowth) {
  drive.File("b/x", 10);
  drive.File("a", 30);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  // Kept for two uses: as the source of the damaged copy, and as the bytes the rebuilt snapshot
  // must equal.
  const std::string whole = Snapshot();
  WriteFileBytes(home.Path("DdfcXDir.ddf"), whole.substr(0, whole.size() - 5));  // cut in its last record
  const CliResult r = Update();
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_EQ(Lines(r.err), std::vector<std::string>{"The old snapshot of c: was damaged at record 2; this run's "
                                                   "changes are not trustworthy and it made a new snapshot."});
  // The drive did not change after `init`, so a snapshot made anew has the same bytes as the first
  // one. The cut bytes must survive beside it under their own name.
  EXPECT_EQ(Snapshot(), whole);
  EXPECT_EQ(ReadFileBytes(home.Path("DdfcXDir.ddf.damaged")), whole.substr(0, whole.size() - 5));

  // The run stays in the history with a note, while growth leaves its changes out of the sums and
  // says so.
  const CliResult history = RunCli(Args({"history", "c:"}));
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_NE(history.out.find("old snapshot damaged: left out of growth"), std::string::npos) << history.out;
  const CliResult growth = RunCli(Args({"growth", "c:"}));
  EXPECT_EQ(growth.status, 0) << growth.err;
  EXPECT_NE(growth.out.find("1 run left out: its old snapshot was damaged"), std::string::npos) << growth.out;
  EXPECT_EQ(growth.out.find("+1"), std::string::npos) << growth.out;  // no false growth
}

TEST_F(Unattended, AnEmptyDriveIsExitStatusFiveAndCommitsNothingUnlessAllowed) {
  drive.File("a", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  const std::string before = Snapshot();
  // The drive's only file goes but its folder stays, which looks the same as a mount point with no
  // disk on it.
  drive.Remove("a");
  const std::string said = "c: (" + drive.Root() +
                           ") has no files now; if the disk is not mounted, mount it and run again. `--allow-empty` "
                           "makes this the new snapshot.";
  // Both commands that write a snapshot must refuse in the same words and leave the old one as it
  // was.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"init", "c:"}, std::vector<std::string>{"update", "c:", "--report", "auto"}}) {
    const CliResult r = RunCli(Args(command));
    EXPECT_EQ(r.status, 5) << command[0] << ": " << r.err;
    EXPECT_EQ(Lines(r.err), std::vector<std::string>{said}) << command[0];
    EXPECT_EQ(Snapshot(), before) << command[0];
  }
  // Neither `init` nor the refused runs left an entry, so the single one counted below belongs to
  // the allowed update.
  EXPECT_EQ(HistoryRuns(), 0u);
  const CliResult allowed = Update({"--allow-empty"});
  EXPECT_EQ(allowed.status, 0) << allowed.err;
  // The snapshot of a drive without files is an empty file.
  EXPECT_EQ(Snapshot(), "");
  EXPECT_EQ(HistoryRuns(), 1u);
}

// A failure after the rename: the snapshot is the new one, the run says so
// with its own status, and the next run keeps what it could not.
TEST_F(Unattended, AFailureAfterTheCommitSaysCommittedButAndTheNextRunKeepsTheRun) {
  drive.File("a", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  drive.File("b", 2);
  // Folders stand where the run's history entry would take its name.
  fs::create_directories(home.Path("history/c"));
  const auto now = std::chrono::system_clock::now();
  std::vector<std::string> blockers;
  // The entry is named after a UTC second not known beforehand, so 32 names are taken, from two
  // seconds before now to 29 after. The run must fall within that span for its name to be blocked.
  for (int s = -2; s < 30; ++s) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now + std::chrono::seconds(s));
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char name[40];
    std::strftime(name, sizeof name, "%Y%m%dT%H%M%SZ.jsonl", &utc);
    blockers.push_back(home.Path(std::string("history/c/") + name));
    // The inner folder keeps the blocker from being empty, so a plain remove or rename cannot
    // clear it away.
    fs::create_directories(blockers.back() + "/x");
  }
  const CliResult r = Update();
  EXPECT_EQ(r.status, 6) << r.err;
  // A search limited to position 0 tests that the message begins with these words.
  EXPECT_EQ(r.err.rfind("c: committed; but ", 0), 0u) << r.err;
  EXPECT_NE(Snapshot().find("\"b\""), std::string::npos);  // committed
  // The blockers must go before the next run so that names are free again, and before the count
  // below, which would take them for entries.
  for (const std::string& b : blockers) fs::remove_all(b);
  drive.File("c", 3);
  const CliResult next = Update();
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(HistoryRuns(), 2u);  // the run before, and this one
  // The file b was already in the committed snapshot, so the second run finds only c new.
  EXPECT_EQ(ReadFileBytes(Report()).find("Added b"), std::string::npos);
}

TEST_F(Unattended, AFullDiskUnderTheStandardOutputFailsBeforeTheCommit) {
  drive.File("a", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  const std::string before = Snapshot();
  drive.File("b", 1);
  TempTree io;
  for (const std::vector<std::string>& more :
       {std::vector<std::string>{}, std::vector<std::string>{"--changes", "-"}}) {
    // Every write to this device fails with "No space left on device", so a full disk needs no
    // setup.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    // Truncated on each pass, so that the text read below comes from this run alone.
    const int err = ::open(io.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> command = {"update", "c:", "--report", Report()};
    command.insert(command.end(), more.begin(), more.end());
    const int status = WaitForCli(StartCli(Args(command), full, err));
    ::close(full);
    ::close(err);
    const std::string said = ReadFileBytes(io.Path("err"));
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
    // As nothing was committed, b is still a pending change when the second pass starts.
    EXPECT_EQ(Snapshot(), before);
  }
  // Any command: its output lost is a failure said, not a success.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  const int err = ::open(io.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int status = WaitForCli(StartCli(Args({"drives"}), full, err));
  ::close(full);
  ::close(err);
  EXPECT_EQ(status, 1);
  EXPECT_NE(ReadFileBytes(io.Path("err")).find("cannot write to the standard output"), std::string::npos);
}

TEST_F(Unattended, AReaderOfTheChangesThatGoesAwayIsNoFailure) {
  drive.File("a", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  for (int i = 0; i < 3000; ++i) drive.File("new/f" + std::to_string(i), 1);
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ::close(out[0]);  // as `| head -1` does once it has its line
  TempTree io;
  const int err = ::open(io.Path("err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  // The read end was closed before the program starts, so its first write to the pipe already
  // finds no reader, whatever the timing.
  const int status = WaitForCli(StartCli(Args({"update", "c:", "--report", Report(), "--changes", "-"}), out[1], err));
  ::close(out[1]);
  ::close(err);
  EXPECT_EQ(status, 0) << ReadFileBytes(io.Path("err"));
  // The files are numbered 0 to 2999; the last one in the snapshot shows that the lost reader did
  // not cut the commit short.
  EXPECT_NE(Snapshot().find("f2999"), std::string::npos);
  EXPECT_EQ(HistoryRuns(), 1u);
}

TEST_F(Unattended, ADataFolderThatIsMissingOrOpenToOthersIsRefused) {
  drive.File("a", 1);
  const std::string missing = home.Path("missing");
  // Spelled out in full because this run needs a data folder of its own that does not exist. The
  // refusal must not create it either.
  const CliResult r = RunCli({"--home", missing, "--drive", "c=" + drive.Root(), "--quiet", "init", "c:"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quarro-cli: The data folder " + missing + " does not exist (--home)\n");
  EXPECT_FALSE(fs::exists(missing));

  ::chmod(home.Root().c_str(), 0777);
  // The mode is put back right after the run, before any check. The refusal must come before a
  // snapshot is written.
  const CliResult open = RunCli(Args({"init", "c:"}));
  ::chmod(home.Root().c_str(), 0700);
  EXPECT_EQ(open.status, 1);
  EXPECT_NE(open.err.find("may be written by other users (mode 0777)"), std::string::npos) << open.err;
  EXPECT_FALSE(fs::exists(home.Path("DdfcXDir.ddf")));
}

TEST_F(Unattended, HistoryFilesBeyondTheReadersBoundsAreNamedNotRead) {
  drive.File("a", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  drive.File("b", 1);
  ASSERT_EQ(Update().status, 0);
  // Both oversized files carry valid stamps from the year 2000, so they count as runs and fall
  // inside the `--since 1999-01-01` range below.
  const std::string big = home.Path("history/c/20000101T000000Z.jsonl");
  {
    // Sparse: it costs nothing on the disk.
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // One byte above 1 GB, which is 1073741824 bytes here, so the size alone puts it over the
    // bound.
    ASSERT_EQ(::ftruncate(fd, (off_t{1} << 30) + 1), 0);
    ::close(fd);
  }
  const std::string longLine = home.Path("history/c/20000102T000000Z.jsonl");
  // 1048576 + 10 characters before the newline, just over the 1 MB allowed for one line.
  WriteFileBytes(longLine, std::string((1 << 20) + 10, 'x') + "\n");
  const CliResult history = RunCli(Args({"history", "c:"}));
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_NE(history.out.find(big + ": it is larger than 1 GB"), std::string::npos) << history.out;
  EXPECT_NE(history.out.find(longLine + ": it has a line longer than 1 MB"), std::string::npos) << history.out;
  // History lists such files and still succeeds, but growth exits with 1 because its sum lacks
  // them. It prints the total of the readable run all the same: b added one byte.
  const CliResult growth = RunCli(Args({"growth", "c:", "--since", "1999-01-01"}));
  EXPECT_EQ(growth.status, 1) << growth.err;
  EXPECT_NE(growth.err.find(big + ": it is larger than 1 GB"), std::string::npos) << growth.err;
  EXPECT_NE(growth.err.find(longLine + ": it has a line longer than 1 MB"), std::string::npos) << growth.err;
  EXPECT_NE(growth.out.find("+1"), std::string::npos) << growth.out;  // the whole run is still summed

  WriteFileBytes(home.Path("notes.txt"), "not a changes file\n");
  // A file named by the user that is not a changes file gives status 2, apart from the 1 given for
  // unreadable history.
  const CliResult foreign = RunCli(Args({"growth", "c:", "--file", home.Path("notes.txt")}));
  EXPECT_EQ(foreign.status, 2) << foreign.err;
  EXPECT_NE(foreign.err.find("has no summary line"), std::string::npos) << foreign.err;
}

TEST_F(Unattended, APdfNeverReplacesAFileOfTheDataFolder) {
  drive.File("a", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  drive.File("b", 1);
  ASSERT_EQ(Update().status, 0);
  const std::string before = Snapshot();
  // The report exists from the update above, so the refusal is about the target and not about a
  // missing input.
  const CliResult r = RunCli(Args({"print", Report(), "--pdf", home.Path("DdfcXDir.ddf")}));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("a PDF cannot replace Quarro's own file"), std::string::npos) << r.err;
  EXPECT_EQ(Snapshot(), before);
}

// A real FAT file system, where the test may mount one: it gives no file a
// second name, and the commit renames instead.
TEST_F(Unattended, OnAFatStickTheRunsCommit) {
  // The shell returns nonzero if either tool is missing; the test is then skipped, not failed.
  if (std::system("command -v fusefat >/dev/null 2>&1 && command -v mkfs.vfat >/dev/null 2>&1") != 0 ||
      ::access("/dev/fuse", R_OK | W_OK) != 0) {
    GTEST_SKIP() << "no FAT file system here: fusefat, mkfs.vfat or /dev/fuse is missing";
  }
  TempTree stick;
  const std::string image = stick.Path("fat.img");
  const std::string mount = stick.Path("mnt");
  fs::create_directory(mount);
  const std::string make = "dd if=/dev/zero of='" + image + "' bs=1M count=8 2>/dev/null && mkfs.vfat '" + image +
                           "' >/dev/null && fusefat -o rw+ '" + image + "' '" + mount + "' >/dev/null";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "a FAT image could not be mounted here";
  // Declared after `stick`, so it is destroyed first and the image is unmounted before the folder
  // holding it goes. It also runs when an ASSERT leaves the test early.
  struct Unmount {
    std::string at;
    ~Unmount() { std::system(("fusermount -u '" + at + "' 2>/dev/null").c_str()); }
  } unmount{mount};
  ::chmod(mount.c_str(), 0700);

  drive.File("a", 1);
  // The data folder is the mounted image while the drive stays on the ordinary file system, so
  // only the program's own files meet FAT's limits.
  const std::vector<std::string> on = {"--home", mount, "--drive", "c=" + drive.Root(), "--quiet"};
  auto run = [&](std::vector<std::string> command) {
    std::vector<std::string> args = on;
    args.insert(args.end(), command.begin(), command.end());
    return RunCli(args);
  };
  const CliResult init = run({"init", "c:"});
  ASSERT_EQ(init.status, 0) << init.err;
  drive.File("b", 2);
  const CliResult update = run({"update", "c:", "--report", "auto"});
  ASSERT_EQ(update.status, 0) << update.err;
  EXPECT_NE(ReadFileBytes(mount + "/DdfcXDir.ddf").find("\"b\""), std::string::npos);
  // A leftover temporary name would mean that the commit had not finished by renaming.
  EXPECT_FALSE(fs::exists(mount + "/ddf.tmp"));  // renamed into place: no second name here
  const CliResult history = run({"history", "c:"});
  EXPECT_NE(history.out.find("1 run"), std::string::npos) << history.out << history.err;
}

}  // namespace
}  // namespace quarro
