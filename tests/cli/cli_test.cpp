// quarro-cli end to end: the real program, run as a user runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#if defined(__linux__)
#include <linux/securebits.h>
#include <sys/prctl.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix_file_system.h"
#include "platform/version.h"

#include "tests/cli/cli_runner.h"
#include "tests/support/run_harness.h"
#include "tests/support/temp_tree.h"

namespace quarro {
namespace {

using test::CliResult;
using test::kTime1998;
using test::kTime2001;
using test::ReadFileBytes;
using test::Rec;
using test::RunCli;
using test::RunHarness;
using test::StartCli;
using test::TempTree;
using test::WaitForCli;

// Sets the access time too. A failed ASSERT leaves only this helper: the test is marked as failed
// but runs on.
void SetModifiedTime(const std::string& path, std::int64_t t) {
  struct timespec times[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class Cli : public test::CliFixture {
 protected:
  // The raw bytes of the data file for c:. Comparing them before and after a run shows whether the
  // run committed anything.
  std::string Snapshot() const { return ReadFileBytes(home.Path("DdfcXDir.ddf")); }
};

// --home, then QUARRO_HOME, then the folder of the program, which runs from
// the build folder here; `where` says which.
TEST_F(Cli, TheDataFolderIsTheOptionsOrTheEnvironmentsOrTheProgramFolderAndWhereSaysWhich) {
  drive.File("a.txt", 10);
  // No --home here: the folder reaches the program through QUARRO_HOME alone, so the snapshot
  // found in it shows that the variable was used.
  const CliResult init = RunCli({"--drive", "c=" + drive.Root(), "--quiet", "init", "c:"}, 0, home.Root());
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_NE(Snapshot().find("a.txt"), std::string::npos);

  // parent_path() drops the last slash, and the program prints its folders with one.
  const std::string programFolder = std::filesystem::path(QUARRO_CLI).parent_path().string() + "/";
  TempTree other;
  // The second case sets both the variable and --home, and the option wins. The last one passes an
  // empty QUARRO_HOME, which has to count the same as none.
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> variable;
    std::string data;
  } cases[] = {
      {{"where"}, home.Root(), home.Root() + "/ (QUARRO_HOME)"},
      {{"--home", other.Root(), "where"}, home.Root(), other.Root() + "/ (--home)"},
      {{"where"}, std::nullopt, programFolder + " (the program folder)"},
      {{"where"}, "", programFolder + " (the program folder)"},
  };
  for (const auto& c : cases) {
    const CliResult r = RunCli(c.args, 0, c.variable);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "data: " + c.data + "\nfiles: " + programFolder + "\n") << c.variable.value_or("(unset)");
  }
}

TEST_F(Cli, VersionIsPrintedWithoutAnythingElse) {
  const CliResult r = RunCli({"--version"});
  EXPECT_EQ(r.status, 0);
  // Compared whole, so a banner or a second line would fail, and with neither --home nor --drive
  // given.
  EXPECT_EQ(r.out, std::string("quarro-cli ") + kVersion + "\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Cli, ListsTheDrivesWithTheirRoots) {
  const CliResult r = RunCli(Args({"drives"}));
  EXPECT_EQ(r.status, 0) << r.err;
  // The label in brackets is the last part of the root's path: a root /tmp/abc would be listed as
  // "c: [abc]".
  const std::string name = std::filesystem::path(drive.Root()).filename().string();
  EXPECT_NE(r.out.find("c: [" + name + "]\t" + drive.Root() + "\n"), std::string::npos) << r.out;
}

// A relative folder means the working folder of the moment: typed after
// --drive it is made full there; in the drive list, read from wherever the
// program starts, it is refused and said, and the other drives still come.
TEST_F(Cli, ARelativeDriveFolderIsTakenFromHereOnTheLineAndRefusedInTheList) {
  drive.Folder("sub");
  test::WriteFileBytes(home.Path("drives.txt"), "# mine\nq=sub\nr=" + drive.Root() + "\n");
  const std::filesystem::path here = std::filesystem::current_path();
  // The program inherits this process's working folder, so the change has to come before RunCli.
  // It is undone right after, because the whole test process shares it.
  std::filesystem::current_path(drive.Root());
  const CliResult r = RunCli({"--home", home.Root(), "--drive", "d=sub", "--quiet", "drives"});
  std::filesystem::current_path(here);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "quarro-cli: " + home.Path("drives.txt") + " line 2: the folder must be a full path: sub\n");
  EXPECT_NE(r.out.find("d: [sub]\t" + drive.Path("sub") + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\t" + drive.Root() + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("q: "), std::string::npos) << r.out;
}

// Sets an environment variable for the programs a test starts, and puts
// back what it was.
class ScopedVariable {
 public:
  // Keeps the pointer and not a copy of the name, so the name must outlive this object; a string
  // literal does.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // The old text is copied before setenv, which may make the pointer from getenv invalid.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedVariable() {
    // Unset and empty are kept apart: a variable that was not there is removed again, not left
    // behind as an empty one.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would put the old value back a second time, at a moment nobody expects.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A QUARRO_THREADS the walk cannot use is said on one line, and the run goes
// on with the machine's cores; one it can use, or --threads, says nothing.
TEST_F(Cli, AThreadCountInTheEnvironmentThatCannotBeUsedIsSaid) {
  drive.File("a.txt", 1);
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency() gives 0 when it cannot tell, which counts as one thread here. Otherwise
  // the number is capped: 16 cores give "8 threads", a single core "1 thread".
  const int threads = cores == 0 ? 1 : static_cast<int>(std::min(cores, 8u));
  const std::string uses = "; the walk uses " + std::to_string(threads) + (threads == 1 ? " thread\n" : " threads\n");
  const struct {
    const char* value;
    std::vector<std::string> options;
    std::string said;
  } cases[] = {
      {"abc", {}, "quarro-cli: QUARRO_THREADS=abc is not a number from 1 to 8" + uses},
      {"0", {}, "quarro-cli: QUARRO_THREADS=0 is not a number from 1 to 8" + uses},
      {"99", {}, "quarro-cli: QUARRO_THREADS=99 is not a number from 1 to 8" + uses},
      {"2", {}, ""},
      {"abc", {"--threads", "1"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Set in this process because CliEnvironment copies its environment for the child. The old
    // value returns at the end of each turn, so no case sees the one before.
    const ScopedVariable variable("QUARRO_THREADS", c.value);
    std::vector<std::string> command{"init", "c:"};
    command.insert(command.end(), c.options.begin(), c.options.end());
    const CliResult r = RunCli(Args(command));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.said);
    // The same record is expected in every case: an unusable count costs a message, never the run.
    EXPECT_EQ(Snapshot(), Rec(1, "c:\\", "a.txt"));
  }
}

// A FIFO standing as the drive list is refused at once: were it opened as a
// plain file, the program would wait at every start for a writer.
TEST_F(Cli, ADriveListThatIsAFifoIsRefusedNotWaitedOn) {
  const std::string list = home.Path("drives.txt");
  ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
  bool waited = false;
  const CliResult r = test::RunCliBesideFifo(Args({"drives"}), list, waited);
  EXPECT_FALSE(waited) << "quarro-cli waited on the FIFO standing as its drive list";
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(list + " is not a plain file"), std::string::npos) << r.err;
}

// Goes through a whole cycle: init records four files, the tree is changed, and update reports the
// difference and then records the new state. The sizes are chosen so that the rounding shows.
TEST_F(Cli, RunsTheWorkedExampleByteForByte) {
  drive.File("a.txt", 512);
  drive.File("alpha/c.txt", 1536);
  drive.File("beta/c.txt", 100);
  drive.File("beta/e.txt", 2048);

  const CliResult init = RunCli(Args({"init", "c:"}));
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_EQ(init.out, "");
  // The order is that of the walk: subfolders before the files of their parent, and later names
  // first. So beta comes before alpha, e.txt before c.txt, and the file in the root last.
  EXPECT_EQ(Snapshot(), Rec(2048, "c:\\beta\\", "e.txt") + Rec(100, "c:\\beta\\", "c.txt") +
                            Rec(1536, "c:\\alpha\\", "c.txt") + Rec(512, "c:\\", "a.txt"));

  // The "Since" in the heading is this file's modification time, printed in the UTC that
  // CliEnvironment sets. It has to be set after init, which writes the file, and before update,
  // which reads the time.
  SetModifiedTime(home.Path("DdfcXDir.ddf"), kTime2001);
  // Added are 3000 + 10 + 0 = 3010 bytes, and 3010 / 1024 gives 2.94K. The deleted 100 bytes give
  // 0.10K, and e.txt grows by 1024, or 1.00K. The net is 3010 - 100 + 1024 = 3934 bytes, or 3.84K.
  drive.File("beta/gamma/f.txt", 3000);
  drive.File("beta/d.txt", 10);
  drive.File("b.txt", 0);
  drive.File("beta/e.txt", 3072);
  drive.Remove("beta/c.txt");

  const std::string report = home.Path("changes.rpt");
  const CliResult update = RunCli(Args({"update", "c", "--report", report}));
  ASSERT_EQ(update.status, 0) << update.err;
  const std::string header = "Disk Activity on c: [" + std::filesystem::path(drive.Root()).filename().string() +
                             "] Since 2/3/01 4:05:06 AM";
  EXPECT_EQ(update.out, header +
                            "\n \nIn c:\\beta\\gamma\\\n     Added f.txt (2.9K)\n \nIn c:\\beta\\\n"
                            "     e.txt Grew from 2.000K to 3.000K\n     Added d.txt (.0K)\n     Deleted c.txt (.1K)\n"
                            " \nIn c:\\\n     Added b.txt (.0K)\n \nTotal of Files Added = 2.94K\n"
                            "Total of Files Deleted = 0.10K\nChanges to Existing Files = 1.00K\nNet Change = 3.84\n");
  // The report holds the same lines as the preview with three differences: lines end in CR LF,
  // entry lines start with a dot in place of the first space, and the net change carries a K.
  EXPECT_EQ(ReadFileBytes(report),
            header +
                "\r\n \r\nIn c:\\beta\\gamma\\\r\n.   Added f.txt (2.9K)\r\n \r\nIn c:\\beta\\\r\n"
                ".     e.txt Grew from 2.000K to 3.000K\r\n.   Added d.txt (.0K)\r\n"
                ".   Deleted c.txt (.1K)\r\n \r\nIn c:\\\r\n.   Added b.txt (.0K)\r\n \r\n"
                "Total of Files Added = 2.94K\r\nTotal of Files Deleted = 0.10K\r\n"
                "Changes to Existing Files = 1.00K\r\nNet Change = 3.84K\r\n");
  // Without --info-only, update also replaces the data file, so the new file is now on record.
  EXPECT_NE(Snapshot().find("\"c:\\beta\\gamma\\\",\"f.txt\""), std::string::npos);
}

TEST_F(Cli, ColoursThePreviewLinesWhenAsked) {
  // An empty data file stands for an earlier run that found nothing. Without it update would stop
  // for want of data; with it new.txt counts as added.
  home.File("DdfcXDir.ddf", 0);
  drive.File("new.txt", 1);
  const std::vector<std::string> a = {"--home",  home.Root(), "--drive",         "c=" + drive.Root(),
                                      "--quiet", "--color",   "always",          "update",
                                      "c:",      "--report",  home.Path("r.rpt")};
  const CliResult r = RunCli(a);
  ASSERT_EQ(r.status, 0) << r.err;
  // The escape sequence sets a 24-bit foreground colour of red 0, green 0 and blue 128. The reset
  // comes before the line end, so the colour does not run into the next line.
  EXPECT_NE(r.out.find("\x1b[38;2;0;0;128m     Added new.txt (.0K)\x1b[0m\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nIn c:\\\n"), std::string::npos);  // headers keep the default colour
}

TEST_F(Cli, UpdateInfoOnlyLeavesTheSnapshotAlone) {
  drive.File("a", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  const std::string before = Snapshot();
  drive.File("b", 2);
  const CliResult r = RunCli(Args({"update", "c:", "--report", home.Path("r.rpt"), "--info-only"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // The preview still shows the change; only the commit is left out.
  EXPECT_NE(r.out.find("     Added b (.0K)"), std::string::npos);
  EXPECT_EQ(Snapshot(), before);
}

// A folder whose records would come after the last walked file is reported
// gone before the closing lines, and counted.
TEST_F(Cli, AFolderGoneBelowTheLastWalkedFileIsReportedDeleted) {
  // 5000 bytes print as 4.9K each, but the total is taken from the bytes: 15000 / 1024 gives
  // 14.65K, not three times 4.9.
  for (const char* f : {"aold/x1", "aold/x2", "aold/x3"}) drive.File(f, 5000);
  drive.File("docs/n.txt", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  // The walk takes later names first, so docs/n.txt is the last file it meets. The records of aold
  // are still unread by then and have to be worked off after the walk.
  std::filesystem::remove_all(drive.Path("aold"));

  const CliResult r = RunCli(Args({"update", "c:", "--report", home.Path("r.rpt")}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n \nIn c:\\aold\\\n     Deleted x3 (4.9K)\n     Deleted x2 (4.9K)\n"
                       "     Deleted x1 (4.9K)\n \nTotal of Files Added = 0.00K\n"
                       "Total of Files Deleted = 14.65K\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Snapshot().find("aold"), std::string::npos);
}

// exclude edits the drive's list, refusing with status 2 what it cannot
// take; init and update leave out what the list and --exclude match, and
// end with a line on stderr that says what (not under --quiet).
TEST_F(Cli, ExcludeKeepsTheDrivesListAndRunsLeaveOutWhatItMatches) {
  drive.File("src/a.c", 10);
  drive.File("cache/x", 2048);
  drive.File("b.log", 1024);
  // Takes the words by value, so putting the command in front changes only the lambda's own copy.
  const auto exclude = [this](std::vector<std::string> words) {
    words.insert(words.begin(), {"exclude", "c:"});
    return RunCli(Args(words));
  };
  const CliResult added = exclude({"add", "cache/"});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out + added.err, "");
  const struct {
    std::vector<std::string> words;
    std::string err;
  } refused[] = {
      {{"add", "cache/"}, "quarro-cli: c: leaves out cache/ already\n"},
      {{"add", ""}, "quarro-cli: a pattern cannot be empty\n"},
      {{"add", "[x"}, "quarro-cli: [x cannot be a pattern: it has a [ with no ] to close it\n"},
      {{"remove", "*.log"}, "quarro-cli: c: has no exclusion *.log\n"},
  };
  for (const auto& r : refused) {
    const CliResult result = exclude(r.words);
    EXPECT_EQ(result.status, 2) << r.err;
    EXPECT_EQ(result.err, r.err);
  }
  // The refused edits must have left the list as it was, with cache/ alone.
  const CliResult list = exclude({"list"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "cache/\n");

  // Written out without Args, which adds --quiet and would suppress the closing line checked
  // below.
  const CliResult init = RunCli({"--home", home.Root(), "--drive", "c=" + drive.Root(), "init", "c:", "--exclude",
                                 "*.log", "--exclude", "*.tmp"});
  ASSERT_EQ(init.status, 0) << init.err;
  // The folder cache/ counts as one, and the 2048 bytes in it are not part of the size; the 1.00K
  // is b.log alone. The pattern *.tmp matches nothing and adds nothing.
  EXPECT_EQ(init.err, "c: exclusions left out 1 folder and 1 file (1.00K)\n");
  EXPECT_EQ(Snapshot(), Rec(10, "c:\\src\\", "a.c"));

  ASSERT_EQ(exclude({"remove", "cache/"}).status, 0);
  EXPECT_EQ(exclude({"list"}).out, "");
  // With cache/ off the list and no --exclude given, both files turn up as added. That shows the
  // patterns given to init held for that run only.
  const CliResult update = RunCli(Args({"update", "c:", "--report", home.Path("r.rpt")}));
  ASSERT_EQ(update.status, 0) << update.err;
  EXPECT_EQ(update.err, "");  // --quiet
  EXPECT_NE(update.out.find("     Added x (2.0K)"), std::string::npos) << update.out;
  EXPECT_NE(update.out.find("     Added b.log (1.0K)"), std::string::npos) << update.out;
}

#if defined(__linux__)
// Root may search every folder. While one lives, the programs this thread
// starts run without root's capabilities, so they meet a folder's mode as
// any other user would.
class WithoutRootsCapabilities {
 public:
  // With SECBIT_NOROOT set, the kernel no longer grants capabilities to user 0 at exec. This
  // thread keeps the ones it has, so the destructor can still set the bits back.
  WithoutRootsCapabilities() {
    if (::geteuid() != 0) return;
    saved_ = ::prctl(PR_GET_SECUREBITS);
    // Setting the bits needs a capability that even root may lack, as in a container. set_ then
    // stays false, and Works() tells the test.
    set_ = saved_ >= 0 && ::prctl(PR_SET_SECUREBITS, saved_ | SECBIT_NOROOT) == 0;
  }
  ~WithoutRootsCapabilities() {
    // Only a change that succeeded is undone; otherwise saved_ may be -1, which is no set of bits.
    if (set_) ::prctl(PR_SET_SECUREBITS, saved_);
  }
  WithoutRootsCapabilities(const WithoutRootsCapabilities&) = delete;
  WithoutRootsCapabilities& operator=(const WithoutRootsCapabilities&) = delete;
  // Any user but root is already held to the folder's mode, so there is nothing to set for this to
  // hold.
  bool Works() const { return ::geteuid() != 0 || set_; }

 private:
  int saved_ = -1;
  bool set_ = false;
};

// A folder that may be read but not searched: the run records the rest of
// the drive and names on stderr, --quiet as it is, the file it left out.
TEST_F(Cli, AFileThatCannotBeMeasuredIsNamedOnStderrUnderQuietToo) {
  drive.File("keep.txt", 1);
  drive.File("locked/l.txt", 2);
  // Read permission alone lets the program list the name l.txt, but without search permission it
  // cannot get the file's size.
  std::filesystem::permissions(drive.Path("locked"), std::filesystem::perms::owner_read);
  // Declared outside the block, so the bits are back to normal before the result is checked.
  CliResult r;
  {
    const WithoutRootsCapabilities user;
    if (!user.Works()) GTEST_SKIP() << "cannot start a program without root's capabilities here";
    r = RunCli(Args({"init", "c:"}));
  }
  // Put back before the ASSERT below, which may return from the test and would leave the folder
  // locked.
  std::filesystem::permissions(drive.Path("locked"), std::filesystem::perms::owner_all);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Cannot measure " + drive.Path("locked/l.txt") + ": Permission denied; it is left out\n");
  EXPECT_EQ(Snapshot(), Rec(1, "c:\\", "keep.txt"));
}
#endif

// Whatever fails, even outside a run's own error handling, the command says
// so and ends with a status instead of aborting.
TEST_F(Cli, AnUpdateFromAFolderThatIsGoneFailsWithoutAborting) {
  drive.File("a.txt", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  const std::string before = Snapshot();
  // A relative report name cannot be made absolute from a folder that is gone.
  const std::filesystem::path here = std::filesystem::current_path();
  const std::string gone = home.Path("gone");
  std::filesystem::create_directory(gone);
  std::filesystem::current_path(gone);
  // Linux allows the current folder to be removed. The program then starts in a working folder
  // that no longer has a path.
  std::filesystem::remove(gone);
  const CliResult r = RunCli(Args({"update", "c:", "--report", "r.rpt"}));
  // Back before the checks, since the tests that follow share this process's working folder.
  std::filesystem::current_path(here);
  // An abort would show here as 1006, that is 1000 + SIGABRT (6), so 1 means that the program
  // ended by itself.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("r.rpt"), std::string::npos) << r.err;
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(Cli, ReportsWhatWentWrongWithItsExitStatus) {
  // Has to come before the init further down, as it needs a data folder without a snapshot. Status
  // 3 is kept for this case, and no report may be begun.
  const CliResult noData = RunCli(Args({"update", "c:", "--report", home.Path("r.rpt")}));
  EXPECT_EQ(noData.status, 3);
  const std::string name = std::filesystem::path(drive.Root()).filename().string();
  EXPECT_NE(noData.err.find("Quarro Has No Data File for c: [" + name + "] yet."), std::string::npos) << noData.err;
  EXPECT_FALSE(std::filesystem::exists(home.Path("r.rpt")));

  // A command line that cannot be used gives 2, as against 1 for a run that started and failed.
  EXPECT_EQ(RunCli(Args({"update", "c:"})).status, 2);  // no report named
  EXPECT_EQ(RunCli(Args({"init"})).status, 2);          // no drive
  EXPECT_EQ(RunCli(Args({"frobnicate"})).status, 2);
  EXPECT_EQ(RunCli({"--color", "purple", "drives"}).status, 2);

  drive.File("a", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  // The folder of the report does not exist, so opening it fails with ENOENT, and the message
  // gives that number before its text.
  const CliResult failed = RunCli(Args({"update", "c:", "--report", home.Path("missing/dir/r.rpt")}));
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find(std::to_string(ENOENT) + " : "), std::string::npos) << failed.err;
}

TEST_F(Cli, CtrlCCancelsAtTheNextPauseAndCommitsNothing) {
  drive.File("a", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  const std::string before = Snapshot();
  drive.File("b", 1);

  // StartCli has the signal pending before the program runs, so the cancel does not hang on
  // timing.
  const CliResult r = RunCli(Args({"update", "c:", "--report", home.Path("r.rpt")}), SIGINT);
  // The shell's convention for an end by signal: 128 + SIGINT (2) = 130. The program exits with it
  // by itself, otherwise WaitForCli would give 1002.
  EXPECT_EQ(r.status, 130);
  EXPECT_NE(r.err.find("Operation Canceled at User Request"), std::string::npos) << r.err;
  EXPECT_EQ(Snapshot(), before);
  // The report was begun, so its heading is there, but the run stopped before the totals.
  const std::string report = ReadFileBytes(home.Path("r.rpt"));
  EXPECT_EQ(report.find("Total of Files"), std::string::npos);
  EXPECT_EQ(report.rfind("Disk Activity on ", 0), 0u);

  const CliResult initCancelled = RunCli(Args({"init", "c:"}), SIGINT);
  EXPECT_EQ(initCancelled.status, 130);
  EXPECT_EQ(Snapshot(), before);
}

// The full text of the refusal. One test compares it with the program's stderr, another with the
// exception that a run inside this process throws.
std::string BusyText(const std::string& homeRoot, long pid) {
  return "Another Quarro run is using " + homeRoot + " (process " + std::to_string(pid) +
         "); try again when it has finished.\n";
}

TEST_F(Cli, ARunIsRefusedWhileAnotherHoldsTheFolderAndWaitsWithWait) {
  drive.File("a", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  const std::string before = Snapshot();
  // Kept to show that a refused run does not touch the temporary file either.
  const std::string temp = ReadFileBytes(home.Path("ddf.tmp"));
  drive.File("b", 1);

  // This process holds the folder, as a window's run would.
  PosixFileSystem fs;
  // The lock lasts as long as held.lock, and the refusal has to name this process as its holder.
  LockAttempt held = fs.TryLock(home.Path(kLockFileName));
  ASSERT_NE(held.lock, nullptr);
  // The last command would commit nothing, yet it is refused like the others.
  for (const auto& command :
       std::vector<std::vector<std::string>>{{"init", "c:"},
                                             {"update", "c:", "--report", home.Path("r.rpt")},
                                             {"update", "c:", "--info-only", "--report", home.Path("r.rpt")}}) {
    const CliResult r = RunCli(Args(command));
    EXPECT_EQ(r.status, 1) << command[0];
    EXPECT_EQ(r.err, BusyText(home.Root(), ::getpid())) << command[0];
  }
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(std::filesystem::exists(home.Path("r.rpt")));
  EXPECT_EQ(ReadFileBytes(home.Path("ddf.tmp")), temp);

  // With --wait the run starts once the folder is free.
  std::thread release([&held] {
    // The pause gives the waiting program time to meet the lock while it is still held.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The main thread leaves held alone until join(), so the reset needs no further guard.
    held.lock.reset();
  });
  std::vector<std::string> waiting = {"--wait"};
  for (const std::string& a : Args({"update", "c:", "--report", home.Path("r.rpt")})) waiting.push_back(a);
  const CliResult r = RunCli(waiting);
  release.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Added b"), std::string::npos) << r.out;
  EXPECT_NE(Snapshot(), before);
}

// A drive with enough new files that the preview fills a pipe nobody reads.
void ManyNewFiles(TempTree& drive) {
  // Each preview line takes some 52 bytes, so 2500 of them come to about 131,000 bytes. That is
  // twice the 64 KiB a Linux pipe holds by default.
  for (int i = 0; i < 2500; ++i) drive.File("new/a_file_with_a_name_long_enough_" + std::to_string(i), 1);
}

TEST_F(Cli, ARunOfTheOtherFrontEndIsRefusedWhileTheCliHoldsTheFolder) {
  drive.File("a", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  ManyNewFiles(drive);

  // The CLI's preview goes to a pipe read only later: it stops mid-run, holding the folder.
  int out[2];
  // O_CLOEXEC keeps the read end out of the child. This process closes its own write end after the
  // start, because the read loop below sees the end only when no write end is open.
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  const int err = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // --wait: the probes below take the lock for a moment when it is free.
  std::vector<std::string> args = {"--wait"};
  for (const std::string& a : Args({"update", "c:", "--report", home.Path("cli.rpt")})) args.push_back(a);
  const pid_t cli = StartCli(args, out[1], err);
  ::close(out[1]);
  ::close(err);
  ASSERT_GT(cli, 0);
  PosixFileSystem fs;
  LockAttempt attempt;
  for (int i = 0; i < 2000; ++i) {  // until the CLI holds the lock (20 s at most)
    // A free lock is taken by this very probe, so it is dropped again before the sleep to let the
    // CLI have it. The loop ends when the attempt fails and names the CLI as holder.
    attempt = fs.TryLock(home.Path(kLockFileName));
    if (!attempt.lock && attempt.holder == cli) break;
    attempt.lock.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(attempt.holder, cli);

  // The run both front ends make, on the same folder.
  RunHarness h;
  h.drive = Drive{'c', "c: [t]", drive.Root()};
  const std::string homePath = home.Root() + "/";
  ScanRequest request;
  request.kind = RunKind::Initialize;
  request.drive = h.drive;
  request.names = DriveNamesOf(h.drive.text, homePath);
  h.state.StartScan();
  try {
    // Runs the scan inside this process on the same data folder. It must throw FolderBusy; getting
    // past Execute() is the failure.
    ScanRun(RunServices{h.systemFs, h.us, h.host, h.state.Token(), homePath}, request).Execute();
    ADD_FAILURE() << "the run went ahead beside the CLI's";
  } catch (const FolderBusy& e) {
    // homePath ends in a slash, but the message names the folder without it, just as the CLI's own
    // refusal does.
    EXPECT_EQ(std::string(e.what()) + "\n", BusyText(home.Root(), cli));
  }

  std::string preview;
  char buffer[65536];
  // Draining the pipe lets the CLI go on. It has to come before WaitForCli, which would otherwise
  // wait for a program that is itself waiting for a reader. read() gives 0 once the CLI has ended.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) preview.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  EXPECT_EQ(WaitForCli(cli), 0);
  EXPECT_NE(preview.find("Net Change"), std::string::npos);
  EXPECT_NE(Snapshot().find("a_file_with_a_name_long_enough_0"), std::string::npos);
}

TEST_F(Cli, SigtermAndSighupCancelAsCtrlCDoes) {
  drive.File("a", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  const std::string before = Snapshot();
  drive.File("b", 1);
  // Again 128 plus the signal: SIGTERM (15) gives 143 and SIGHUP (1) gives 129.
  for (const auto& [signal, status] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
    const CliResult r = RunCli(Args({"update", "c:", "--report", home.Path("r.rpt")}), signal);
    EXPECT_EQ(r.status, status) << r.err;
    EXPECT_NE(r.err.find("Operation Canceled at User Request"), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(), before);
    // init has to stop the same way, and the data file from the first init has to outlast it.
    EXPECT_EQ(RunCli(Args({"init", "c:"}), signal).status, status);
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(Cli, AClosedStdoutStopsThePreviewButNotTheRun) {
  drive.File("a", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  ManyNewFiles(drive);
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ::close(out[0]);  // as `| head -3` does once it has its lines
  TempTree io;
  const int err = ::open(io.Path("err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  // Writing to a pipe without a reader raises SIGPIPE, which ends a program by default and would
  // show here as 1013. Status 0 means the run took the loss of its preview and went on.
  const int status = WaitForCli(StartCli(Args({"update", "c:", "--report", home.Path("r.rpt")}), out[1], err));
  ::close(out[1]);
  ::close(err);
  EXPECT_EQ(status, 0) << ReadFileBytes(io.Path("err"));
  // The totals close the report, so finding them shows that it was written to its end even though
  // the preview was cut off.
  EXPECT_NE(ReadFileBytes(home.Path("r.rpt")).find("Net Change = "), std::string::npos);
  // ManyNewFiles counts from 0 to 2499, so this is the last file it made, and the snapshot was
  // committed with it.
  EXPECT_NE(Snapshot().find("a_file_with_a_name_long_enough_2499"), std::string::npos);
}

}  // namespace
}  // namespace quarro
