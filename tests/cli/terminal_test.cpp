// What quarro-cli shows on a terminal: the real program on a pseudo-terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "cli/terminal_text.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/temp_tree.h"

namespace quarro {
namespace {

using test::TempTree;

struct TerminalRun {
  int status = -1;
  std::string shown;  // stdout and stderr as the terminal received them
};

// Runs quarro-cli (English, United States, in UTC) with stdout and stderr on
// a raw pseudo-terminal, so that the program knows it writes to a terminal.
TerminalRun RunOnTerminal(const std::vector<std::string>& args) {
  std::vector<std::string> env = test::CliEnvironment();
  std::vector<std::string> argv = test::CliArguments(args);
  auto argp = test::Pointers(argv);
  auto envp = test::Pointers(env);

  TerminalRun run;
  struct termios raw {};
  ::cfmakeraw(&raw);
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, &raw, nullptr);
  if (pid < 0) return run;
  if (pid == 0) {
    ::execve(QUARRO_CLI, argp.data(), envp.data());
    ::_exit(127);
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(terminal, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once the program has closed its side
    run.shown.append(buf, static_cast<size_t>(n));
  }
  ::close(terminal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  return run;
}

// The text without the progress line's own control sequence.
std::string WithoutProgressControls(std::string text) {
  for (size_t at; (at = text.find("\r\x1b[K")) != std::string::npos;) text.erase(at, 4);
  return text;
}

// A name made to rewrite the terminal (erase the line above, then print a
// harmless line in its place) and names with bytes a terminal cannot show
// reach the preview, the progress line, the tree and the messages as '?'.
TEST(CliOnATerminal, ShowsEveryByteATerminalCouldObeyAsAQuestionMark) {
  TempTree drive, home;
  const std::vector<std::string> base = {"--home", home.Root(), "--drive", "c=" + drive.Root()};
  auto with = [&base](std::vector<std::string> command) {
    std::vector<std::string> a = base;
    a.insert(a.end(), command.begin(), command.end());
    return a;
  };
  drive.File("keep.txt", 1);
  ASSERT_EQ(RunOnTerminal(with({"--quiet", "init", "c:"})).status, 0);
  drive.File("a\x1b[2K\x1b[1A\x1b[2K\x1b[1G     Added readme.txt", 5);
  drive.File(
      "b\xff\xc2\x9b"
      "2J\x7f.txt",
      6);                                                   // a stray byte, a C1 control, DEL
  drive.File("d\x1b[1A\xc3\xa9\xf0\x9f\x93\x81/c.txt", 7);  // letters beyond ASCII stay

  const TerminalRun update = RunOnTerminal(with({"--color", "never", "update", "c:", "--report", home.Path("r.rpt")}));
  ASSERT_EQ(update.status, 0) << update.shown;
  const TerminalRun tree = RunOnTerminal(with({"--quiet", "tree", "c:"}));
  ASSERT_EQ(tree.status, 0) << tree.shown;
  // A walk records a control character as '?'; a changes file made
  // elsewhere may still hold one in a folder's name.
  test::WriteFileBytes(home.Path("changes.jsonl"),
                       R"({"kind":"added","folder":"c:\\e\u001b[2Jf\\","name":"x","new_size":1})"
                       "\n"
                       R"({"summary":{"drive":"c:","started":"2026-12-17T13:16:21Z","complete":true}})"
                       "\n");
  const TerminalRun growth = RunOnTerminal(
      with({"--quiet", "--color", "never", "growth", "c:", "--file", home.Path("changes.jsonl")}));
  ASSERT_EQ(growth.status, 0) << growth.shown;
  const TerminalRun failed = RunOnTerminal(
      with({"--quiet", "update", "c:", "--report", home.Path("no\x1b[2Jsuch/r.rpt")}));
  EXPECT_EQ(failed.status, 1);

  const std::string shown = WithoutProgressControls(update.shown + tree.shown + growth.shown + failed.shown);
  for (const std::string raw : {"\x1b", "\x7f", "\xff", "\xc2\x9b"}) EXPECT_EQ(shown.find(raw), std::string::npos);
  for (const std::string line : {
           "     Added a?[2K?[1A?[2K?[1G     Added readme.txt (.0K)\n", "     Added b??2J?.txt (.0K)\n",
           "\nIn c:\\d?[1A\xc3\xa9\xf0\x9f\x93\x81\\\n",
           "Checking 1 Files in c:\\d?[1A\xc3\xa9\xf0\x9f\x93\x81",  // the progress line
           "\tc:\\d?[1A\xc3\xa9\xf0\x9f\x93\x81\\\t",                // the tree's node
           "  e?[2Jf\\\n",                                           // the folder growth shows
           "no?[2Jsuch/r.rpt",                                       // the message
       }) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\nin:\n" << shown;
  }
}

TEST(TerminalText, ShowsWhatCannotBeShownAsQuestionMarks) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"tab\there\r\n\x1b\x7f", "tab?here????"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x81", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x81"},  // é, €, a folder
      {"c1 \xc2\x85\xc2\x9b\xc2\x9f|\xc2\xa0", "c1 ???|\xc2\xa0"},  // C1 controls; a no-break space stays
      {"stray \x80\xbf\xff\xfe", "stray ????"},
      {"overlong \xc0\xaf \xe0\x80\xaf", "overlong ?? ???"},
      {"surrogate \xed\xa0\x80", "surrogate ???"},
      {"beyond \xf4\x90\x80\x80", "beyond ????"},
      {"cut \xe2\x82", "cut ??"},
      {"cut \xf0\x9f\x93"
       "x",
       "cut ???x"},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::ShowableText(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace quarro
