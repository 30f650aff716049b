// Runs the real quarro-cli as a user runs it, for the end-to-end tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_tree.h"

namespace quarro::test {

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// The program's environment: this one's without its locale, time zone and
// QUARRO_HOME, then English (United States) settings in UTC and QUARRO_HOME
// when given.
std::vector<std::string> CliEnvironment(const std::optional<std::string>& quarroHome = std::nullopt);

// quarro-cli's argv: the program, then `args`. The texts must outlive the
// pointers; the list ends with a null pointer, as exec wants it.
std::vector<std::string> CliArguments(const std::vector<std::string>& args);
std::vector<char*> Pointers(std::vector<std::string>& texts);

// Starts quarro-cli with English (United States) settings in UTC, its stdout
// and stderr on the descriptors given. With `pendingSignal`, that signal is
// already pending when the program starts. Returns its process id, or -1.
// QUARRO_HOME is the test's to give, never the caller's environment's.
pid_t StartCli(const std::vector<std::string>& args, int outFd, int errFd, int pendingSignal = 0,
               const std::optional<std::string>& quarroHome = std::nullopt);

// The exit status of a started quarro-cli; 1000 + the signal that ended it.
int WaitForCli(pid_t pid);

// Runs quarro-cli to its end, its output caught in files.
CliResult RunCli(const std::vector<std::string>& args, int pendingSignal = 0,
                 const std::optional<std::string>& quarroHome = std::nullopt);

// A drive c: and a data folder, both fresh and empty.
class CliFixture : public ::testing::Test {
 protected:
  TempTree drive;
  TempTree home;
  // The options that name them, no progress line, then the command.
  std::vector<std::string> Args(std::vector<std::string> command) const;
};

// Runs quarro-cli as RunCli does while `fifo` stands where it might read.
// Should it still run after 10 s, it is taken to wait on the FIFO: a writer
// opens it so that the program ends, and `waitedOnFifo` is set.
CliResult RunCliBesideFifo(const std::vector<std::string>& args, const std::string& fifo, bool& waitedOnFifo);

}  // namespace quarro::test
