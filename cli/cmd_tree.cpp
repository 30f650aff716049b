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

// index, parent, image, expanded image, tag, expanded, selected, text
void PrintNode(const FolderTree& tree, int number, const NumberSigns& signs) {
  const TreeNode& n = tree.Node(number);
  std::string line = std::to_string(number) + '\t' + std::to_string(n.parent) + '\t';
  line += PictureKey(n.image);
  line += '\t';
  line += PictureKey(n.expandedImage);
  // The conditionals need their parentheses, since + binds tighter than ?: and would become part
  // of the condition.
  line += '\t' + ForStream(stdout, tree.Tag(n)) + '\t' + (n.expanded ? '1' : '0') + '\t' + (n.selected ? '1' : '0') +
          '\t' + ForStream(stdout, tree.Text(n, signs)) + '\n';
  // Written by length, so a zero byte in a name would not cut the line short.
  std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

// The tree is loaded whole before the first node is printed, so a cancelled load leaves stdout
// empty. A load that reports a failure still prints the nodes it has, and then exits as failed.
ExitStatus RunTree(Context& ctx, const TreeOptions& options) {
  const DriveSnapshot snapshot = FindDriveSnapshot(ctx, options.drive);
  if (snapshot.drive == nullptr) return snapshot.status;
  const auto fs = MakeSystemFileSystem();

  QtRegionalSettings regional;
  WorkState state;
  state.StartTree();
  WatchInterrupts();
  CliHost progress(state, !ctx.quiet && IsTerminal(stderr), false);
  CliTreeHost host(state, progress);
  const TreeLoadResult result = LoadTree(snapshot.path, TreeLoadServices{*fs, regional, host});
  // Ended before the first node line, so that progress on stderr does not mix with the list on a
  // shared terminal.
  progress.EndProgress();

  if (result.end == TreeLoadEnd::Cancelled) return CancelledExitStatus();
  // Nodes are numbered from 1, so Count() itself is the last index; an empty tree prints nothing.
  for (std::size_t n = 1; n <= result.tree.Count(); ++n)
    PrintNode(result.tree, static_cast<int>(n), regional.Numbers());
  // Flushed first, so that the failure message follows the nodes where both streams share one
  // destination.
  std::fflush(stdout);
  if (!result.failure.empty()) {
    PutLine(stderr, result.failure);
    return ExitStatus::Failed;
  }
  return ExitStatus::Ok;
}

}  // namespace quarro::cli
