// tree: the node list of a drive's directory space tree.
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/cli_host.h"
#include "cli/terminal_text.h"
#include "platform/qt_regional_settings.h"
#include "platform/system_file_system.h"
#include "runs/scan_run.h"
#include "tree/tree_load.h"

namespace quarro::cli {
namespace {

// The terminal's side of the totals read: progress on stderr, and Ctrl-C as
// the Exit click at the read's next pause.
class CliTreeHost final : public TreeReadHost {
 public:
  CliTreeHost(const WorkState& state, CliHost& progress) : state_(state), progress_(progress) {}

  void SetStatus(std::string_view text) override { progress_.SetStatus(text); }
  void LetEventsRun() override { progress_.HandleInterrupt(); }
  bool CancelRequested() const override { return state_.Token().IsCancelled(); }

 private:
  const WorkState& state_;
  CliHost& progress_;
};

void PrintNode(const TreeNode& n) {
  std::string line = std::to_string(n.index) + '\t' + std::to_string(n.parent) + '\t' + n.image + '\t' +
                     n.expandedImage + '\t' + ForStream(stdout, n.tag) + '\t' + (n.expanded ? '1' : '0') + '\t' +
                     (n.selected ? '1' : '0') + '\t' + ForStream(stdout, n.text) + '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

ExitStatus RunTree(Context& ctx, const TreeOptions& options) {
  const Drive* drive = DriveArgument(ctx, options.drive);
  if (drive == nullptr) return ExitStatus::Usage;

  const auto fs = MakeSystemFileSystem();
  const SnapshotLookup lookup = LookUpSnapshot(*drive, ctx.homePath, *fs);
  if (!lookup.error.empty()) PutLine(stderr, lookup.error);
  if (!lookup.fileExists) {
    PutLine(stderr, NoDataFileText(drive->text));
    return ExitStatus::NoData;
  }

  QtRegionalSettings regional;
  WorkState state;
  state.StartTree();
  WatchInterrupts();
  CliHost progress(state, !ctx.quiet && IsTerminal(stderr), false);
  CliTreeHost host(state, progress);
  FolderEntries entries;
  const TreeLoadResult result = LoadTree(lookup.names.snapshotPath, entries, TreeLoadServices{*fs, regional, host});
  progress.EndProgress();

  if (result.end == TreeLoadEnd::Cancelled) return CancelledExitStatus();
  for (const TreeNode& node : result.nodes) PrintNode(node);
  std::fflush(stdout);
  if (!result.failure.empty()) {
    PutLine(stderr, result.failure);
    return ExitStatus::Failed;
  }
  return ExitStatus::Ok;
}

}  // namespace quarro::cli
