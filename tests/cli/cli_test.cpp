// quarro-cli end to end: the real program, run as a user runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_harness.h"
#include "tests/support/temp_tree.h"

extern char** environ;

namespace quarro {
namespace {

using test::kTime1998;
using test::kTime2001;
using test::ReadFileBytes;
using test::Rec;
using test::TempTree;

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs quarro-cli with English (United States) settings in UTC. With
// `interrupted`, Ctrl-C is already pending when the program starts.
CliResult RunCli(const std::vector<std::string>& args, bool interrupted = false) {
  TempTree io;
  const std::string outPath = io.Path("out"), errPath = io.Path("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (interrupted) {
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    posix_spawnattr_setsigmask(&attr, &mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  }

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (v.rfind("LC_", 0) == 0 || v.rfind("LANG", 0) == 0 || v.rfind("TZ=", 0) == 0) continue;
    env.push_back(v);
  }
  env.push_back("LC_ALL=en_US.UTF-8");
  env.push_back("TZ=UTC");
  std::vector<std::string> argv = {QUARRO_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  auto pointers = [](std::vector<std::string>& v) {
    std::vector<char*> p;
    p.reserve(v.size() + 1);
    for (auto& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
  };
  auto argp = pointers(argv);
  auto envp = pointers(env);

  pid_t pid = -1;
  CliResult r;
  if (posix_spawn(&pid, QUARRO_CLI, &actions, &attr, argp.data(), envp.data()) != 0) return r;
  if (interrupted) kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  r.out = ReadFileBytes(outPath);
  r.err = ReadFileBytes(errPath);
  return r;
}

void SetModifiedTime(const std::string& path, std::int64_t t) {
  struct timespec times[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class Cli : public ::testing::Test {
 protected:
  TempTree drive;
  TempTree home;
  std::vector<std::string> Args(std::vector<std::string> command) const {
    std::vector<std::string> a = {"--home", home.Root(), "--drive", "c=" + drive.Root(), "--quiet"};
    a.insert(a.end(), command.begin(), command.end());
    return a;
  }
  std::string Snapshot() const { return ReadFileBytes(home.Path("DdfcXDir.ddf")); }
};

TEST_F(Cli, ListsTheDrivesWithTheirRoots) {
  const CliResult r = RunCli(Args({"drives"}));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string name = std::filesystem::path(drive.Root()).filename().string();
  EXPECT_NE(r.out.find("c: [" + name + "]\t" + drive.Root() + "\n"), std::string::npos) << r.out;
}

TEST_F(Cli, RunsTheWorkedExampleByteForByte) {
  drive.File("a.txt", 512);
  drive.File("alpha/c.txt", 1536);
  drive.File("beta/c.txt", 100);
  drive.File("beta/e.txt", 2048);

  const CliResult init = RunCli(Args({"init", "c:"}));
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_EQ(init.out, "");
  EXPECT_EQ(Snapshot(), Rec(2048, "c:\\beta\\", "e.txt") + Rec(100, "c:\\beta\\", "c.txt") +
                            Rec(1536, "c:\\alpha\\", "c.txt") + Rec(512, "c:\\", "a.txt"));

  SetModifiedTime(home.Path("DdfcXDir.ddf"), kTime2001);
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
  EXPECT_EQ(ReadFileBytes(report),
            header +
                "\r\n \r\nIn c:\\beta\\gamma\\\r\n.   Added f.txt (2.9K)\r\n \r\nIn c:\\beta\\\r\n"
                ".     e.txt Grew from 2.000K to 3.000K\r\n.   Added d.txt (.0K)\r\n"
                ".   Deleted c.txt (.1K)\r\n \r\nIn c:\\\r\n.   Added b.txt (.0K)\r\n \r\n"
                "Total of Files Added = 2.94K\r\nTotal of Files Deleted = 0.10K\r\n"
                "Changes to Existing Files = 1.00K\r\nNet Change = 3.84K\r\n");
  EXPECT_NE(Snapshot().find("\"c:\\beta\\gamma\\\",\"f.txt\""), std::string::npos);
}

TEST_F(Cli, ColoursThePreviewLinesWhenAsked) {
  home.File("DdfcXDir.ddf", 0);
  drive.File("new.txt", 1);
  const std::vector<std::string> a = {"--home",  home.Root(), "--drive",         "c=" + drive.Root(),
                                      "--quiet", "--color",   "always",          "update",
                                      "c:",      "--report",  home.Path("r.rpt")};
  const CliResult r = RunCli(a);
  ASSERT_EQ(r.status, 0) << r.err;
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
  EXPECT_NE(r.out.find("     Added b (.0K)"), std::string::npos);
  EXPECT_EQ(Snapshot(), before);
}

// A folder whose records would come after the last walked file is reported
// gone before the closing lines, and counted.
TEST_F(Cli, AFolderGoneBelowTheLastWalkedFileIsReportedDeleted) {
  for (const char* f : {"aold/x1", "aold/x2", "aold/x3"}) drive.File(f, 5000);
  drive.File("docs/n.txt", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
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

// Whatever fails, even outside a run's own error handling, the command says
// so and ends with a status instead of aborting.
TEST_F(Cli, AFailureOutsideTheRunsOwnHandlingIsReportedNotAborted) {
  drive.File("a.txt", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  const std::string before = Snapshot();
  // A relative report name cannot be made absolute from a folder that is gone.
  const std::filesystem::path here = std::filesystem::current_path();
  const std::string gone = home.Path("gone");
  std::filesystem::create_directory(gone);
  std::filesystem::current_path(gone);
  std::filesystem::remove(gone);
  const CliResult r = RunCli(Args({"update", "c:", "--report", "r.rpt"}));
  std::filesystem::current_path(here);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("quarro-cli: ", 0), 0u) << r.err;
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(Cli, ReportsWhatWentWrongWithItsExitStatus) {
  const CliResult noData = RunCli(Args({"update", "c:", "--report", home.Path("r.rpt")}));
  EXPECT_EQ(noData.status, 3);
  const std::string name = std::filesystem::path(drive.Root()).filename().string();
  EXPECT_NE(noData.err.find("Quarro Has No Data File for c: [" + name + "] yet."), std::string::npos) << noData.err;
  EXPECT_FALSE(std::filesystem::exists(home.Path("r.rpt")));

  EXPECT_EQ(RunCli(Args({"update", "c:"})).status, 2);  // no report named
  EXPECT_EQ(RunCli(Args({"init"})).status, 2);          // no drive
  EXPECT_EQ(RunCli(Args({"frobnicate"})).status, 2);
  EXPECT_EQ(RunCli({"--color", "purple", "drives"}).status, 2);

  drive.File("a", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  const CliResult failed = RunCli(Args({"update", "c:", "--report", home.Path("missing/dir/r.rpt")}));
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find(std::to_string(ENOENT) + " : "), std::string::npos) << failed.err;
}

TEST_F(Cli, CtrlCCancelsAtTheNextPauseAndCommitsNothing) {
  drive.File("a", 1);
  ASSERT_EQ(RunCli(Args({"init", "c:"})).status, 0);
  const std::string before = Snapshot();
  drive.File("b", 1);

  const CliResult r = RunCli(Args({"update", "c:", "--report", home.Path("r.rpt")}), /*interrupted=*/true);
  EXPECT_EQ(r.status, 130);
  EXPECT_NE(r.err.find("Operation Canceled at User Request"), std::string::npos) << r.err;
  EXPECT_EQ(Snapshot(), before);
  const std::string report = ReadFileBytes(home.Path("r.rpt"));
  EXPECT_EQ(report.find("Total of Files"), std::string::npos);
  EXPECT_EQ(report.rfind("Disk Activity on ", 0), 0u);

  const CliResult initCancelled = RunCli(Args({"init", "c:"}), true);
  EXPECT_EQ(initCancelled.status, 130);
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace quarro
