/*
 * Runs the program at QUARRO_CLI as a child process and collects its exit status and output.
 * StartCli puts together environment, arguments and descriptors and spawns the child; WaitForCli
 * blocks until that child ends and folds an exit code or a signal into one number. RunCli joins
 * the two and reads the output files only once the child is gone. RunCliBesideFifo polls instead
 * of blocking, so it can free a child that is stuck on a FIFO. A process id from StartCli has to
 * be waited for once.
 */
#include "tests/cli/cli_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/temp_tree.h"

extern char** environ;

namespace quarro::test {

std::vector<std::string> CliEnvironment(const std::optional<std::string>& quarroHome) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    // The prefix LANG has no equals sign, so LANGUAGE is dropped along with LANG.
    if (v.rfind("LC_", 0) == 0 || v.rfind("LANG", 0) == 0 || v.rfind("TZ=", 0) == 0) continue;
    if (v.rfind("QUARRO_HOME=", 0) == 0) continue;
    env.push_back(v);
  }
  env.push_back("LC_ALL=en_US.UTF-8");
  env.push_back("TZ=UTC");
  // An empty string still counts as given and is passed on as "QUARRO_HOME="; only nullopt leaves
  // the variable out.
  if (quarroHome) env.push_back(std::string("QUARRO_HOME=") + *quarroHome);
  return env;
}

std::vector<std::string> CliArguments(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {QUARRO_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  p.reserve(texts.size() + 1);
  for (auto& s : texts) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

pid_t StartCli(const std::vector<std::string>& args, int outFd, int errFd, int pendingSignal,
               const std::optional<std::string>& quarroHome) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is at its end from the start, so the program cannot sit waiting for a terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copies made by dup2 lose close-on-exec, so the program keeps 1 and 2 while the callers'
  // O_CLOEXEC originals close.
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A blocked signal mask survives exec. The signal sent below therefore stays pending until the
  // program unblocks it, instead of ending it before it is ready.
  if (pendingSignal != 0) {
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, pendingSignal);
    posix_spawnattr_setsigmask(&attr, &mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  }

  std::vector<std::string> env = CliEnvironment(quarroHome);
  std::vector<std::string> argv = CliArguments(args);
  auto argp = Pointers(argv);
  auto envp = Pointers(env);

  pid_t pid = -1;
  if (posix_spawn(&pid, QUARRO_CLI, &actions, &attr, argp.data(), envp.data()) != 0) pid = -1;
  if (pid > 0 && pendingSignal != 0) kill(pid, pendingSignal);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

int WaitForCli(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  // Exit codes stop at 255, so the two ranges never meet: exit 3 gives 3, while an end by SIGKILL
  // (9) gives 1009.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

CliResult RunCli(const std::vector<std::string>& args, int pendingSignal,
                 const std::optional<std::string>& quarroHome) {
  TempTree io;
  const std::string outPath = io.Path("out"), errPath = io.Path("err");
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  CliResult r;
  r.status = WaitForCli(StartCli(args, out, err, pendingSignal, quarroHome));
  ::close(out);
  ::close(err);
  r.out = ReadFileBytes(outPath);
  r.err = ReadFileBytes(errPath);
  return r;
}

std::vector<std::string> CliFixture::Args(std::vector<std::string> command) const {
  std::vector<std::string> a = {"--home", home.Root(), "--drive", "c=" + drive.Root(), "--quiet"};
  a.insert(a.end(), command.begin(), command.end());
  return a;
}

CliResult RunCliBesideFifo(const std::vector<std::string>& args, const std::string& fifo, bool& waitedOnFifo) {
  TempTree io;
  const std::string outPath = io.Path("out"), errPath = io.Path("err");
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t pid = StartCli(args, out, err);
  ::close(out);
  ::close(err);
  CliResult r;
  waitedOnFifo = false;
  constexpr auto kStep = std::chrono::milliseconds(20);
  // The status -1 doubles as "still running"; a failed start skips the loop and keeps it.
  for (auto waited = std::chrono::milliseconds(0); pid > 0 && r.status == -1; waited += kStep) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    } else if (ended < 0) {
      break;
    } else if (waited >= std::chrono::seconds(10)) {
      waitedOnFifo = true;
      // O_NONBLOCK makes this open fail at once when nobody reads the FIFO. If somebody does,
      // opening and closing gives the reader an end of file.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
      r.status = WaitForCli(pid);
    } else {
      std::this_thread::sleep_for(kStep);
    }
  }
  r.out = ReadFileBytes(outPath);
  r.err = ReadFileBytes(errPath);
  return r;
}

}  // namespace quarro::test
