// init and update: the two scan runs.
#include <cstdio>

#include "cli/cli.h"
#include "cli/cli_host.h"
#include "platform/system_file_system.h"
#include "platform/qt_regional_settings.h"
#include "platform/system_error.h"
#include "runs/scan_runs.h"

namespace quarro::cli {
namespace {

struct UpdateArgs {
  std::string drive;
  std::string report;
  bool infoOnly = false;
  CompareOptions options;
};

// Everything one run needs, wired as the main window wires it.
struct RunSetup {
  explicit RunSetup(const Context& ctx)
      : fs(MakeSystemFileSystem()),
        host(state, files, values, !ctx.quiet && IsTerminal(stderr),
             ctx.color == ColorMode::Always || (ctx.color == ColorMode::Auto && IsTerminal(stdout))),
        runs(*fs, regional, files, values, host, ctx.homePath) {
    state.SetTag(kTagGoing);
    WatchInterrupts();
  }
  std::unique_ptr<FileSystem> fs;
  QtRegionalSettings regional;
  OpenFiles files;
  RunValues values;
  RunState state;
  CliHost host;
  ScanRuns runs;
};

// Runs one scan and turns its outcome into the exit status.
template <typename Run>
int Finish(RunSetup& setup, Run&& run) {
  try {
    const RunOutcome outcome = run();
    setup.host.EndProgress();
    std::fflush(stdout);
    return outcome == RunOutcome::Cancelled ? kExitCancelled : kExitOk;
  } catch (const SystemError& e) {
    setup.host.EndProgress();
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return kExitFailed;
  }
}

}  // namespace

int RunInit(Context& ctx, const std::vector<std::string>& args) {
  if (args.size() != 1) return UsageError("init takes one drive");
  const Drive* drive = DriveArgument(ctx, args[0]);
  if (drive == nullptr) return kExitUsage;
  RunSetup setup(ctx);
  const DriveNames names = GetDrvName(drive->text, ctx.homePath);
  return Finish(setup, [&] { return setup.runs.InitializeNewDrive(*drive, names, CompareOptions{}); });
}

int RunUpdate(Context& ctx, const std::vector<std::string>& args) {
  UpdateArgs u;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--report") {
      if (i + 1 >= args.size()) return UsageError("--report needs a file");
      u.report = args[++i];
    } else if (a == "--info-only") {
      u.infoOnly = true;
    } else if (a == "--no-size-date") {
      u.options.sizeDate = false;
    } else if (a == "--no-adds-deletes") {
      u.options.addsDeletes = false;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("unknown option " + a);
    } else if (u.drive.empty()) {
      u.drive = a;
    } else {
      return UsageError("update takes one drive");
    }
  }
  if (u.drive.empty()) return UsageError("update needs a drive");
  if (u.report.empty()) return UsageError("update needs --report FILE");
  const Drive* drive = DriveArgument(ctx, u.drive);
  if (drive == nullptr) return kExitUsage;

  RunSetup setup(ctx);
  const SnapshotLookup lookup = LookUpSnapshot(*drive, ctx.homePath, *setup.fs);
  if (!lookup.error.empty()) std::fprintf(stderr, "%s\n", lookup.error.c_str());
  if (!lookup.fileExists) {
    std::fprintf(stderr, "%s\n", NoDataFileText(drive->text).c_str());
    return kExitNoData;
  }
  const UpdateRequest request{u.report, lookup.timeStamp.value_or(0), u.infoOnly};
  return Finish(setup, [&] { return setup.runs.UpdateInfo(*drive, lookup.names, request, u.options); });
}

}  // namespace quarro::cli
