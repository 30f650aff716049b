#include <QCoreApplication>
#include <QDir>
#if defined(QUARRO_CLI_PRINT)
#include <QGuiApplication>
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_host.h"
#include "cli/command_line.h"
#include "cli/terminal_text.h"
#include "platform/api/error.h"
#include "platform/qt_program_folders.h"
#include "platform/system_file_system.h"
#include "runs/scan_run.h"

namespace quarro::cli {
namespace {

#if defined(QUARRO_CLI_PRINT)
// quarro-cli-print: the commands that draw, print and map, alone, with the
// toolkit's drawing and printing libraries, which the scan commands never
// load. It reads the same command line as quarro-cli, which hands it on whole.
constexpr PrintRunner kPrint = RunPrint;
constexpr MapRunner kMap = RunMap;

// Printing draws text, which takes a GUI application; with no display to
// talk to, it runs on the offscreen platform.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
#endif
  return std::make_unique<QGuiApplication>(argc, argv);
}
#else
// print and map have no runner here: quarro-cli-print runs them (PassToPrint).
constexpr PrintRunner kPrint = nullptr;
constexpr MapRunner kMap = nullptr;

std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv) {
  return std::make_unique<QCoreApplication>(argc, argv);
}

// print and map run as quarro-cli-print, beside this program, with the same
// arguments: it alone loads the libraries that draw and print.
ExitStatus PassToPrint(char** argv) {
  const std::string program = QDir(QCoreApplication::applicationDirPath()).filePath("quarro-cli-print").toStdString();
  std::fflush(stdout);
  std::fflush(stderr);
#if defined(_WIN32)
  const intptr_t status = _spawnv(_P_WAIT, (program + ".exe").c_str(), const_cast<const char* const*>(argv));
  if (status >= 0) return static_cast<ExitStatus>(status);
#else
  execv(program.c_str(), argv);
#endif
  PutLine(stderr, "quarro-cli: cannot start " + program + ": " + std::strerror(errno));
  return ExitStatus::Failed;
}

// A QUARRO_THREADS the walk cannot use is said, not silently passed over:
// the one who set it expects it to count. Only the commands that walk ask,
// and only when --threads does not say.
void SayUnusableThreadsVariable(const Context& ctx, const std::string& command) {
  if (ctx.threads != 0 || (command != "init" && command != "update")) return;
  const char* given = std::getenv("QUARRO_THREADS");
  if (given == nullptr || *given == '\0' || ParseWalkThreads(given) != 0) return;
  const int threads = DefaultWalkThreads();
  PutLine(stderr, std::string("quarro-cli: QUARRO_THREADS=") + given + " is not a number from 1 to " +
                      std::to_string(kMostWalkThreads) + "; the walk uses " + std::to_string(threads) +
                      (threads == 1 ? " thread" : " threads"));
}
#endif

// The standard output is whole when a command ends: a full disk is a
// failure that says so; a reader that went away (`| head`) is none.
ExitStatus EndOutput(ExitStatus status) {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
  const int error = errno;
  if (error == EPIPE) return status;
  PutLine(stderr,
          std::string("quarro-cli: cannot write to the standard output: ") + std::strerror(error != 0 ? error : EIO));
  return status == ExitStatus::Ok ? ExitStatus::Failed : status;
}

}  // namespace

ExitStatus Main(int argc, char** argv) {
  Context ctx;
  CommandLine line(ctx, kPrint, kMap);
  if (const std::optional<ExitStatus> end = line.Parse(std::vector<std::string>(argv + 1, argv + argc))) return *end;
  ctx.usage = line.Usage();
  const std::string& command = line.CommandName();
#if defined(QUARRO_CLI_PRINT)
  if (command != "print" && command != "map") {
    return UsageError(ctx, "quarro-cli-print runs print and map alone; " + command + " is quarro-cli's");
  }
#endif
  const auto app = MakeApplication(argc, argv);
#if !defined(QUARRO_CLI_PRINT)
  if (!line.Run()) return PassToPrint(argv);
  SayUnusableThreadsVariable(ctx, command);
#endif

  ctx.folders = FindProgramFolders(line.Home());
  ctx.homePath = ctx.folders.dataPath;
  if (command != "where") {
    // Nothing in a data folder that others may change is read or written.
    try {
      MakeSystemFileSystem()->CheckDataFolder(ctx.homePath);
    } catch (const SystemError& e) {
      PutLine(stderr, "quarro-cli: " + e.Description() + " (" + SourceText(ctx.folders.source) + ")");
      return ExitStatus::Failed;
    }
  }
  DiscoveredDrives found = DiscoverDrives(ctx.homePath, line.Mappings());
  ctx.drives = std::move(found.drives);
  for (const std::string& problem : found.problems) PutLine(stderr, "quarro-cli: " + problem);

  return EndOutput(line.Run()(ctx));
}

}  // namespace quarro::cli

int main(int argc, char** argv) {
#if !defined(_WIN32)
  // A closed stdout is seen as a failed write, never as the end of the program.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  // Whatever fails, the command says so and ends with a status; it never
  // aborts.
  try {
    return static_cast<int>(quarro::cli::Main(argc, argv));
  } catch (const std::exception& e) {
    std::fflush(stdout);
    quarro::cli::PutLine(stderr, std::string("quarro-cli: ") + e.what());
  } catch (...) {
    std::fflush(stdout);
    std::fprintf(stderr, "quarro-cli: unexpected failure\n");
  }
  return static_cast<int>(quarro::cli::ExitStatus::Failed);
}
