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
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_host.h"
#include "cli/terminal_text.h"
#include "platform/api/error.h"
#include "platform/qt_program_folders.h"
#include "platform/system_file_system.h"
#include "platform/version.h"
#include "runs/scan_run.h"

namespace quarro::cli {
namespace {

constexpr const char* kUsage =
    "usage: quarro-cli [--home DIR] [--drive L=DIR]... [--quiet] [--wait] [--threads N]\n"
    "                  [--color auto|always|never] COMMAND\n"
    "       quarro-cli --version | --help\n"
    "  --home DIR                   keep snapshots, ddf.tmp and settings in DIR (default:\n"
    "                               $QUARRO_HOME, else the program's folder when it runs from\n"
    "                               a folder of its own, else ~/.local/share/quarro95)\n"
    "  --wait                       init and update wait while another run uses DIR\n"
    "                               (without it they fail at once)\n"
    "  --threads N                  init and update list folders on N threads, 1 to 8 (default:\n"
    "                               $QUARRO_THREADS, else the machine's cores); 1 walks on one\n"
    "                               thread alone. The results are the same\n"
    "  drives                       one line per drive: drive text, a tab, root folder\n"
    "  where                        the data folder in use and the folder of the program's\n"
    "                               own files\n"
    "  init L: [--allow-empty]      initialize run of drive L; writes DIR/DdfLXDir.ddf\n"
    "  update L: --report FILE|auto [--changes FILE|-] [--info-only] [--no-size-date]\n"
    "         [--no-adds-deletes] [--no-history] [--allow-empty]\n"
    "                               update run; writes FILE as the report (auto: DIR/reports/\n"
    "                               L-<local time>.rpt) and prints the preview lines to\n"
    "                               stdout; --changes writes every change as JSON Lines to\n"
    "                               FILE (-: to stdout, and the preview to stderr);\n"
    "                               --no-history keeps no copy in DIR/history\n"
    "  --allow-empty                a drive that shows no file while its snapshot lists\n"
    "                               files, or whose mount point has nothing mounted, becomes\n"
    "                               the snapshot all the same (without it: exit status 5)\n"
    "  print REPORT --pdf OUT [--title T] [--top IN] [--left IN]\n"
    "                               prints the report file to the PDF file OUT; margins in\n"
    "                               inches (default: the settings file's)\n"
    "  tree L:                      the directory space tree of drive L's snapshot, one node a\n"
    "                               line: index, parent, image, expanded image, tag, expanded,\n"
    "                               selected, text (tab-separated)\n"
    "  history L:                   the update runs drive L keeps the changes of: time, files\n"
    "                               added, deleted and changed, net change\n"
    "  growth L: [--since 7d|2026-12-01|ISO] [--depth N] [--top N] [--file CHANGES]\n"
    "                               the folders whose size changed most, as a tree with a bar\n"
    "                               each, from the last run, every run since a time, or one\n"
    "                               changes file; N levels (3), the N largest per folder (10)\n"
    "  push [L:]... --to URI [--machine NAME]\n"
    "                               sends the history's runs the PostgreSQL server at URI does\n"
    "                               not hold yet (every drive's, or L's); the machine is the\n"
    "                               system's machine id unless named (--to: $QUARRO_PUSH_TO)\n"
    "  growth [L:] --from URI [--machine NAME | --all-machines] [--since ...] [--depth N]\n"
    "         [--top N]             the same tree from the server's runs: the newest run of each\n"
    "                               drive, or every run since a time; machines first with\n"
    "                               --all-machines\n"
    "  metrics [L:]... [--depth N] [--top N] [--textfile DIR]\n"
    "                               the newest run's figures of each drive in Prometheus's text\n"
    "                               format, with the N largest folders' net change down to N\n"
    "                               levels (3, 10); --textfile writes DIR/quarro.prom whole\n"
    "  --quiet, --wait, --threads and --color may also follow the command.\n"
    "exit status: 0 done, 1 failed (nothing committed), 2 usage, 3 no snapshot yet, 4 the old\n"
    "snapshot was damaged (the changes are not trustworthy; a new one was made), 5 the drive\n"
    "shows no file or is not mounted (nothing committed), 6 committed, but a later step\n"
    "failed, 7 the server cannot be reached or refused the login, 8 the server has no tables\n"
    "of ours or of another version, 130/143/129 cancelled by Ctrl-C/SIGTERM/SIGHUP\n";

using Command = int (*)(Context&, const std::vector<std::string>&);

#if defined(QUARRO_CLI_PRINT)
// quarro-cli-print: the print command alone, with the toolkit's drawing and
// printing libraries, which the scan commands never load.
const std::map<std::string, Command>& Commands() {
  static const std::map<std::string, Command> commands = {{"print", RunPrint}};
  return commands;
}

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
// print has no function here: quarro-cli-print runs it (PassToPrint).
const std::map<std::string, Command>& Commands() {
  static const std::map<std::string, Command> commands = {
      {"drives", RunDrives}, {"init", RunInit},       {"update", RunUpdate},   {"print", nullptr},
      {"tree", RunTree},     {"where", RunWhere},     {"history", RunHistory}, {"growth", RunGrowth},
      {"push", RunPush},     {"metrics", RunMetrics},
  };
  return commands;
}

std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv) {
  return std::make_unique<QCoreApplication>(argc, argv);
}

// print runs as quarro-cli-print, beside this program, with the same
// arguments: it alone loads the libraries that draw and print.
int PassToPrint(char** argv) {
  const std::string program = QDir(QCoreApplication::applicationDirPath()).filePath("quarro-cli-print").toStdString();
  std::fflush(stdout);
  std::fflush(stderr);
#if defined(_WIN32)
  const intptr_t status = _spawnv(_P_WAIT, (program + ".exe").c_str(), const_cast<const char* const*>(argv));
  if (status >= 0) return static_cast<int>(status);
#else
  execv(program.c_str(), argv);
#endif
  PutLine(stderr, "quarro-cli: cannot start " + program + ": " + std::strerror(errno));
  return kExitFailed;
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
int EndOutput(int status) {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
  const int error = errno;
  if (error == EPIPE) return status;
  PutLine(stderr,
          std::string("quarro-cli: cannot write to the standard output: ") + std::strerror(error != 0 ? error : EIO));
  return status == kExitOk ? kExitFailed : status;
}

}  // namespace

int UsageError(const std::string& problem) {
  if (!problem.empty()) PutLine(stderr, "quarro-cli: " + problem);
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

const Drive* DriveArgument(const Context& ctx, const std::string& arg) {
  const auto letter = ParseDriveLetter(arg);
  if (!letter) {
    UsageError("not a drive letter: " + arg);
    return nullptr;
  }
  const Drive* drive = FindDrive(ctx.drives, *letter);
  if (drive == nullptr) std::fprintf(stderr, "quarro-cli: there is no drive %c:\n", *letter);
  return drive;
}

int Main(int argc, char** argv) {
  Context ctx;
  std::optional<std::string> home;
  std::vector<DriveMapping> mappings;
  std::vector<std::string> rest;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* option) -> const char* {
      if (i + 1 >= argc) {
        UsageError(std::string(option) + " needs a value");
        return nullptr;
      }
      return argv[++i];
    };
    // The switches of how a command runs may also follow it (a scheduled
    // run's line reads "update c: --report auto --wait --quiet"); every other
    // word after the command is the command's own.
    if (arg == "--quiet" || arg == "--wait") {
      (arg == "--quiet" ? ctx.quiet : ctx.wait) = true;
      continue;
    }
    if (arg == "--threads") {
      const char* v = value("--threads");
      if (v == nullptr) return kExitUsage;
      ctx.threads = ParseWalkThreads(v);
      if (ctx.threads == 0) {
        return UsageError("--threads takes a number from 1 to " + std::to_string(kMostWalkThreads));
      }
      continue;
    }
    if (arg == "--color") {
      const char* v = value("--color");
      if (v == nullptr) return kExitUsage;
      const std::string mode = v;
      if (mode == "auto") ctx.color = ColorMode::Auto;
      else if (mode == "always") ctx.color = ColorMode::Always;
      else if (mode == "never") ctx.color = ColorMode::Never;
      else return UsageError("--color takes auto, always or never");
      continue;
    }
    if (!rest.empty()) {
      rest.push_back(arg);
      continue;
    }
    if (arg == "--home") {
      const char* v = value("--home");
      if (v == nullptr) return kExitUsage;
      home = v;
    } else if (arg == "--drive") {
      const char* v = value("--drive");
      if (v == nullptr) return kExitUsage;
      auto mapping = ParseDriveMapping(v);
      if (!mapping) return UsageError(std::string("--drive takes L=DIR, not ") + v);
      // Typed here, a relative folder means this working folder, now.
      mapping->folder = FullPathFromHere(mapping->folder);
      mappings.push_back(std::move(*mapping));
    } else if (arg == "--version") {
      std::printf("quarro-cli %s\n", kVersion);
      return kExitOk;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    } else if (!arg.empty() && arg[0] == '-') {
      return UsageError("unknown option " + arg);
    } else {
      rest.push_back(arg);
    }
  }
  if (rest.empty()) return UsageError("no command given");
  const auto command = Commands().find(rest.front());
  if (command == Commands().end()) return UsageError("unknown command " + rest.front());
  const auto app = MakeApplication(argc, argv);
#if !defined(QUARRO_CLI_PRINT)
  if (command->second == nullptr) return PassToPrint(argv);
  SayUnusableThreadsVariable(ctx, rest.front());
#endif

  ctx.folders = FindProgramFolders(home);
  ctx.homePath = ctx.folders.dataPath;
  if (rest.front() != "where") {
    // Nothing in a data folder that others may change is read or written.
    try {
      MakeSystemFileSystem()->CheckDataFolder(ctx.homePath);
    } catch (const SystemError& e) {
      PutLine(stderr, "quarro-cli: " + e.Description() + " (" + SourceText(ctx.folders.source) + ")");
      return kExitFailed;
    }
  }
  DiscoveredDrives found = DiscoverDrives(ctx.homePath, mappings);
  ctx.drives = std::move(found.drives);
  for (const std::string& problem : found.problems) PutLine(stderr, "quarro-cli: " + problem);

  rest.erase(rest.begin());
  return EndOutput(command->second(ctx, rest));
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
    return quarro::cli::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    quarro::cli::PutLine(stderr, std::string("quarro-cli: ") + e.what());
  } catch (...) {
    std::fflush(stdout);
    std::fprintf(stderr, "quarro-cli: unexpected failure\n");
  }
  return quarro::cli::kExitFailed;
}
