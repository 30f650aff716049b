// quarro-cli: the scan runs, the space tree and report printing from a
// terminal. Every command shares the options and the drive table below.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/program_folders.h"

namespace quarro::cli {

// What a command's exit status tells one who did not watch it (README.md
// has the table).
enum ExitCode : int {
  kExitOk = 0,      // done; a run committed and kept everything it keeps
  kExitFailed = 1,  // failed, its error number and description printed; a run committed nothing
  kExitUsage = 2,
  kExitNoData = 3,             // the drive has no snapshot yet
  kExitBaselineDamaged = 4,    // the old snapshot was damaged: the changes are not trustworthy (a new one was made)
  kExitLeftEmpty = 5,          // the drive shows no file, or is not mounted: nothing committed
  kExitCommitIncomplete = 6,   // committed; but a step after the commit failed
  kExitServerUnreachable = 7,  // push, growth --from: no connection, the login was refused, or it was lost
  kExitServerTables = 8,       // push, growth --from: the server has no tables of ours, or of another schema version
  kExitCancelled = 130         // Ctrl-C; SIGTERM and SIGHUP give 128 + their number (143, 129)
};

enum class ColorMode { Auto, Always, Never };

struct Context {
  std::string homePath;    // the data folder, with its closing separator
  ProgramFolders folders;  // the data folder and the program's own files, and how they were chosen
  std::vector<Drive> drives;
  bool quiet = false;
  bool wait = false;  // a run waits while another run uses the data folder
  int threads = 0;    // of the walk; 0 for the default
  ColorMode color = ColorMode::Auto;
};

// True when the stream goes to a terminal.
bool IsTerminal(std::FILE* stream);

// Prints the usage text to stderr and returns kExitUsage.
int UsageError(const std::string& problem);

// The drive a command names ("c:" or "c"), or nullptr after printing why not.
const Drive* DriveArgument(const Context& ctx, const std::string& arg);

int RunDrives(Context& ctx, const std::vector<std::string>& args);
int RunWhere(Context& ctx, const std::vector<std::string>& args);
int RunInit(Context& ctx, const std::vector<std::string>& args);
int RunUpdate(Context& ctx, const std::vector<std::string>& args);
int RunPrint(Context& ctx, const std::vector<std::string>& args);
int RunTree(Context& ctx, const std::vector<std::string>& args);
int RunHistory(Context& ctx, const std::vector<std::string>& args);
int RunGrowth(Context& ctx, const std::vector<std::string>& args);
int RunPush(Context& ctx, const std::vector<std::string>& args);
int RunMetrics(Context& ctx, const std::vector<std::string>& args);

}  // namespace quarro::cli
