// init and update: the two scan runs.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/cli.h"
#include "cli/cli_host.h"
#include "cli/terminal_text.h"
#include "platform/api/error.h"
#include "platform/qt_regional_settings.h"
#include "platform/system_file_system.h"
#include "runs/changes_output.h"
#include "runs/commit.h"
#include "runs/scan_run.h"

namespace quarro::cli {
namespace {

// The changes on the standard output: a stream of its own, so that closing
// it leaves the program's stdout open, and a reader that goes away (`| head`)
// takes nothing more without failing the run.
class StandardOutputChanges final : public ChangesOutput {
 public:
  std::string FilePath() const override { return {}; }
  std::unique_ptr<TextWriter> Open(FileSystem& /*fs*/) override {
    std::fflush(stdout);
#if defined(_WIN32)
    const int fd = _dup(_fileno(stdout));
    std::FILE* stream = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && stream == nullptr) _close(fd);
#else
    const int fd = dup(fileno(stdout));
    std::FILE* stream = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && stream == nullptr) close(fd);
#endif
    if (stream == nullptr) {
      throw SystemError(std::errc::bad_file_descriptor, "cannot write the changes to the standard output");
    }
    auto writer = std::make_unique<TextWriter>(stream, "standard output");
    writer->LetReaderLeave();
    return writer;
  }
};

// "-" is the standard output; any other name a file.
std::shared_ptr<ChangesOutput> ChangesArgument(const std::string& changes) {
  if (changes.empty()) return nullptr;
  if (changes == "-") return std::make_shared<StandardOutputChanges>();
  return ChangesToFile(changes);
}

// Everything one run needs, wired as the main window wires it.
struct RunSetup {
  // `preview` is the stream the preview lines go to.
  explicit RunSetup(const Context& ctx, std::FILE* preview = stdout)
      : fs(MakeSystemFileSystem()),
        host(state, !ctx.quiet && IsTerminal(stderr),
             ctx.color == ColorMode::Always || (ctx.color == ColorMode::Auto && IsTerminal(preview))),
        homePath(ctx.homePath) {
    host.SendPreviewTo(preview);
    host.Quiet(ctx.quiet);
    state.StartScan();
    WatchInterrupts();
  }
  RunServices Services() { return RunServices{*fs, regional, host, state.Token(), homePath}; }

  std::unique_ptr<FileSystem> fs;
  QtRegionalSettings regional;
  WorkState state;
  CliHost host;
  std::string homePath;
};

// The one line an unattended run leaves about the drive's snapshot.
constexpr std::string_view kAllowEmptyHint = " `--allow-empty` makes this the new snapshot.";

// Runs one scan and turns its outcome into the exit status.
ExitStatus Finish(const Context& ctx, RunSetup& setup, const ScanRequest& request, bool allowEmpty) {
  setup.host.AllowEmpty(allowEmpty);
  try {
    ScanRun run(setup.Services(), request);
    const RunOutcome outcome = run.Execute();
    setup.host.EndProgress();
    std::fflush(stdout);
    switch (outcome) {
      case RunOutcome::Cancelled: return CancelledExitStatus();
      case RunOutcome::LeftEmpty:
        PutLine(stderr, setup.host.EmptySituation() + std::string(kAllowEmptyHint));
        return ExitStatus::LeftEmpty;
      case RunOutcome::Finished: break;
    }
    if (const std::string excluded = ExcludedText(run.Excluded(), setup.regional.Numbers());
        !excluded.empty() && !ctx.quiet) {
      PutLine(stderr, request.drive.text.substr(0, 2) + " " + excluded);
    }
    if (const std::optional<std::int64_t> record = run.BaselineDamagedAt()) {
      PutLine(stderr, BaselineDamagedText(request.drive.text, *record, request.kind));
      return ExitStatus::BaselineDamaged;
    }
    return ExitStatus::Ok;
  } catch (const FolderBusy& e) {
    setup.host.EndProgress();
    std::fprintf(stderr, "%s\n", e.what());
    return ExitStatus::Failed;
  } catch (const CommitIncomplete& e) {
    setup.host.EndProgress();
    std::fflush(stdout);
    PutLine(stderr, request.drive.text.substr(0, 2) + " committed; but " + e.Message() +
                        " (the next run of the drive finishes what it can)");
    return ExitStatus::CommitIncomplete;
  } catch (const SystemError& e) {
    setup.host.EndProgress();
    std::fflush(stdout);
    PutLine(stderr, e.Message());
    return ExitStatus::Failed;
  }
}

}  // namespace

ExitStatus RunInit(Context& ctx, const InitOptions& options) {
  const Drive* drive = DriveArgument(ctx, options.drive);
  if (drive == nullptr) return ExitStatus::Usage;
  RunSetup setup(ctx);
  ScanRequest request;
  request.kind = RunKind::Initialize;
  request.drive = *drive;
  request.names = DriveNamesOf(drive->text, ctx.homePath);
  request.waitForLock = ctx.wait;
  request.threads = ctx.threads;
  request.exclusions = options.exclusions;
  return Finish(ctx, setup, request, options.allowEmpty);
}

ExitStatus RunUpdate(Context& ctx, const UpdateOptions& options) {
  const Drive* drive = DriveArgument(ctx, options.drive);
  if (drive == nullptr) return ExitStatus::Usage;

  // The changes on stdout take it from the preview, which goes to stderr.
  RunSetup setup(ctx, options.changes == "-" ? stderr : stdout);
  const SnapshotLookup lookup = LookUpSnapshot(*drive, ctx.homePath, *setup.fs);
  if (!lookup.error.empty()) PutLine(stderr, lookup.error);
  if (!lookup.fileExists) {
    PutLine(stderr, NoDataFileText(drive->text));
    return ExitStatus::NoData;
  }
  ScanRequest request;
  request.kind = options.infoOnly ? RunKind::InfoOnly : RunKind::Update;
  request.drive = *drive;
  request.names = lookup.names;
  request.options.sizeDate = options.sizeDate;
  request.options.addsDeletes = options.addsDeletes;
  // An automatic report is made by the run once it holds the data folder:
  // a run refused before leaves none.
  request.automaticReport = options.report == "auto";
  if (!request.automaticReport) request.reportPath = options.report;
  request.changes = ChangesArgument(options.changes);
  request.keepHistory = options.keepHistory;
  request.snapshotTime = lookup.timeStamp.value_or(0);
  request.waitForLock = ctx.wait;
  request.threads = ctx.threads;
  request.exclusions = options.exclusions;
  return Finish(ctx, setup, request, options.allowEmpty);
}

}  // namespace quarro::cli
