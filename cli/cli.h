// quarro-cli: the scan runs, the space tree and report printing from a
// terminal. Every command shares the options and the drive table below; each
// runs from a plain struct of its own options, which the command line
// (cli/command_line.cpp) fills.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/program_folders.h"

namespace quarro::cli {

// What a command's exit status tells one who did not watch it (README.md
// has the table). The number is what the program returns.
enum class ExitStatus : int {
  Ok = 0,                      // done; a run committed and kept everything it keeps
  Failed = 1,                  // failed, its error number and description printed; a run committed nothing
  Usage = 2,                   // a wrong command line, said on stderr with the usage
  NoData = 3,                  // the drive has no snapshot yet
  BaselineDamaged = 4,         // the old snapshot was damaged: the changes are not trustworthy (a new one was made)
  LeftEmpty = 5,               // the drive shows no file, or is not mounted: nothing committed
  CommitIncomplete = 6,        // committed; but a step after the commit failed
  ServerUnreachable = 7,       // push, growth --from: no connection, the login was refused, or it was lost
  ServerTables = 8,            // push, growth --from: the server has no tables of ours, or of another schema version
  CancelledByHangup = 129,     // SIGHUP: 128 + its number, as a shell tells a process a signal ended
  CancelledByInterrupt = 130,  // Ctrl-C
  CancelledByTerminate = 143,  // SIGTERM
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
  std::string usage;  // the usage lines of the command given, shown after a usage error
};

// The options of each command, as the command line gives them.
struct InitOptions {
  std::string drive;
  bool allowEmpty = false;              // an empty or unmounted drive may become the snapshot
  std::vector<std::string> exclusions;  // --exclude: for this run alone, besides the drive's list
};

struct UpdateOptions {
  std::string drive;
  std::string report;   // "auto": a new report in the data folder's reports folder
  std::string changes;  // the changes as data; "-" for stdout; empty for no file of the user's
  bool infoOnly = false;
  bool sizeDate = true;     // report files that only grew, shrank or were re-dated
  bool addsDeletes = true;  // report added and deleted files
  bool keepHistory = true;
  bool allowEmpty = false;
  std::vector<std::string> exclusions;
};

struct ExcludeOptions {
  std::string drive;
  std::string action;                  // "add", "remove" or "list"
  std::optional<std::string> pattern;  // add and remove
};

struct PrintOptions {
  std::string report;
  std::string pdf;
  std::optional<std::string> title;
  std::optional<std::int64_t> top;  // margins in inches x 10,000
  std::optional<std::int64_t> left;
};

struct TreeOptions {
  std::string drive;
};

struct MapOptions {
  static constexpr int kDefaultWidth = 1600;
  static constexpr int kDefaultHeight = 1000;
  static constexpr int kLeastSide = 64;
  static constexpr int kMostSide = 8192;
  std::string drive;
  std::optional<std::string> png;  // one of the two
  std::optional<std::string> svg;
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  std::optional<std::string> since;  // as typed: read against the time the command runs
  bool disk = false;                 // the areas by the space the folders take on the disk
};

struct HistoryOptions {
  std::string drive;
};

struct GrowthOptions {
  static constexpr int kDefaultDepth = 3;
  static constexpr int kDefaultTop = 10;
  std::string drive;                 // none only with --from: every drive
  std::optional<std::string> since;  // as typed: read against the time the command runs
  std::optional<std::string> file;
  int depth = kDefaultDepth;
  int top = kDefaultTop;
  bool disk = false;  // the folders' space on the disk in place of the files' sizes
  // The sums of a PostgreSQL server that machines push their histories to,
  // in place of this machine's history.
  std::optional<std::string> from;
  std::optional<std::string> machine;
  bool allMachines = false;
};

struct PushOptions {
  std::vector<std::string> drives;  // none: every drive that has a history
  std::optional<std::string> to;    // else $QUARRO_PUSH_TO
  std::optional<std::string> machine;
};

struct MetricsOptions {
  static constexpr int kDefaultDepth = 3;
  static constexpr int kDefaultTop = 10;
  std::vector<std::string> drives;  // none: every drive that has a history
  std::optional<std::string> textfileFolder;
  int depth = kDefaultDepth;
  int top = kDefaultTop;
};

// True when the stream goes to a terminal.
bool IsTerminal(std::FILE* stream);

// Prints "quarro-cli: " + problem and the usage lines of the command to
// stderr; returns ExitStatus::Usage.
ExitStatus UsageError(const Context& ctx, const std::string& problem);

// "--since takes a span such as 7d, ..., not TEXT"
std::string SinceProblem(const std::string& text);

// The drive a command names ("c:" or "c"), or nullptr after printing why not.
const Drive* DriveArgument(const Context& ctx, const std::string& arg);

// The drive a command names and the path of its snapshot. Without either
// (a word that is no drive, a drive without a snapshot yet) `drive` is null
// and `status` is how the command ends; why was printed.
struct DriveSnapshot {
  const Drive* drive = nullptr;
  std::string path;
  ExitStatus status = ExitStatus::Ok;
};
DriveSnapshot FindDriveSnapshot(const Context& ctx, const std::string& arg);

ExitStatus RunDrives(Context& ctx);
ExitStatus RunWhere(Context& ctx);
ExitStatus RunInit(Context& ctx, const InitOptions& options);
ExitStatus RunUpdate(Context& ctx, const UpdateOptions& options);
ExitStatus RunExclude(Context& ctx, const ExcludeOptions& options);
ExitStatus RunPrint(Context& ctx, const PrintOptions& options);
ExitStatus RunTree(Context& ctx, const TreeOptions& options);
ExitStatus RunMap(Context& ctx, const MapOptions& options);
ExitStatus RunHistory(Context& ctx, const HistoryOptions& options);
ExitStatus RunGrowth(Context& ctx, const GrowthOptions& options);
ExitStatus RunPush(Context& ctx, const PushOptions& options);
ExitStatus RunMetrics(Context& ctx, const MetricsOptions& options);

}  // namespace quarro::cli
