// growth: where the space went. The changes of the last run, of every run
// since a moment, or of one changes file, summed per folder, each folder's
// figure including everything below it, printed as an indented tree with a
// bar per folder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "changes/growth.h"
#include "changes/history.h"
#include "cli/change_text.h"
#include "cli/cli.h"
#include "cli/growth_text.h"
#include "cli/terminal_text.h"
#include "platform/api/error.h"
#include "platform/qt_regional_settings.h"
#include "platform/system_file_system.h"

namespace quarro::cli {
namespace {

constexpr std::size_t kBarHalf = 10;  // the places of each side of the bar
// Growth is shown as the preview shows a file that grew, shrinking as a
// deleted file.
constexpr Rgb kGrowthColour = kColourResized;
constexpr Rgb kShrinkColour = kColourDeleted;

// One line of the printed tree: a folder, or the note of the folders --top
// left out below one.
struct ShownLine {
  int node = -1;  // -1: the note
  int depth = 0;
  std::size_t leftOut = 0;
};

// The folders to show, root first, each followed by its largest children.
std::vector<ShownLine> ShownLines(const GrowthTree& tree, int maxDepth, int top) {
  std::vector<ShownLine> lines;
  std::vector<ShownLine> pending = {{0, 0, 0}};  // a stack, so a deep tree takes no deep recursion
  while (!pending.empty()) {
    const ShownLine line = pending.back();
    pending.pop_back();
    lines.push_back(line);
    if (line.node < 0 || line.depth >= maxDepth) continue;
    const std::vector<int> children = tree.SortedChildren(line.node);
    const std::size_t shown = std::min(children.size(), static_cast<std::size_t>(top));
    if (shown < children.size()) pending.push_back({-1, line.depth + 1, children.size() - shown});
    for (std::size_t i = shown; i > 0; --i) pending.push_back({children[i - 1], line.depth + 1, 0});
  }
  return lines;
}

// The two-sided bar: shrinking as '-' left of the centre, growth as '+'
// right of it, as long as the figure is against the largest one shown; any
// change at all shows at least one place.
std::string Bar(std::int64_t net, std::int64_t largest, bool colour) {
  std::size_t places = 0;
  if (net != 0 && largest > 0) {
    const double share = static_cast<double>(net < 0 ? -net : net) / static_cast<double>(largest);
    places = std::clamp<std::size_t>(static_cast<std::size_t>(std::lround(share * kBarHalf)), 1, kBarHalf);
  }
  std::string left(kBarHalf - (net < 0 ? places : 0), ' ');
  std::string shrink(net < 0 ? places : 0, '-');
  std::string grow(net > 0 ? places : 0, '+');
  std::string right(kBarHalf - grow.size(), ' ');
  if (colour && !shrink.empty()) shrink = Coloured(shrink, kShrinkColour);
  if (colour && !grow.empty()) grow = Coloured(grow, kGrowthColour);
  return left + shrink + '|' + grow + right;
}

struct Columns {
  std::size_t net = 5, added = 5, deleted = 7, changed = 7;  // at least the headings' widths
};

struct FigureTexts {
  std::string net, added, deleted, changed;
};

FigureTexts Figures(const GrowthFigures& f, const NumberSigns& signs) {
  return {SignedK(f.NetBytes(), signs), "+" + std::to_string(f.filesAdded), "-" + std::to_string(f.filesDeleted),
          "~" + std::to_string(f.filesChanged)};
}

void PrintTree(const GrowthTree& tree, const std::vector<ShownLine>& lines, const NumberSigns& signs, bool colour) {
  // The file counts stay the changed files' when the bytes are the disk's.
  const std::string netHeading = tree.Measure() == GrowthMeasure::Disk ? "disk K" : "net K";
  std::int64_t largest = 0;
  Columns w;
  w.net = std::max(w.net, netHeading.size());
  for (const ShownLine& line : lines) {
    if (line.node < 0) continue;
    const GrowthFigures& f = tree.Nodes()[static_cast<std::size_t>(line.node)].figures;
    largest = std::max(largest, f.Magnitude());
    const FigureTexts t = Figures(f, signs);
    w.net = std::max(w.net, t.net.size());
    w.added = std::max(w.added, t.added.size());
    w.deleted = std::max(w.deleted, t.deleted.size());
    w.changed = std::max(w.changed, t.changed.size());
  }

  std::string out = AlignRight("shrink", kBarHalf) + '|' + AlignLeft("grow", kBarHalf) + "  " +
                    AlignRight(netHeading, w.net) + "  " + AlignRight("added", w.added) + ' ' +
                    AlignRight("deleted", w.deleted) + ' ' + AlignRight("changed", w.changed) + "  folder\n";
  for (const ShownLine& line : lines) {
    const std::string indent(static_cast<std::size_t>(line.depth) * 2, ' ');
    if (line.node < 0) {
      out += std::string(2 * kBarHalf + 1, ' ') + "  " + std::string(w.net + w.added + w.deleted + w.changed + 6, ' ') +
             indent + "(" + std::to_string(line.leftOut) + (line.leftOut == 1 ? " more folder)\n" : " more folders)\n");
      continue;
    }
    const GrowthTree::Node& node = tree.Nodes()[static_cast<std::size_t>(line.node)];
    const FigureTexts t = Figures(node.figures, signs);
    std::string net = AlignRight(t.net, w.net);
    const std::int64_t netBytes = node.figures.NetBytes();
    if (colour && netBytes != 0) net = Coloured(net, netBytes > 0 ? kGrowthColour : kShrinkColour);
    out += Bar(netBytes, largest, colour);
    out += "  " + net;
    out += "  " + AlignRight(t.added, w.added);
    out += ' ' + AlignRight(t.deleted, w.deleted);
    out += ' ' + AlignRight(t.changed, w.changed);
    out += "  " + indent;
    out += ForStream(stdout, node.name);
    out += "\\\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

bool NothingChanged(const GrowthTree& tree) {
  const GrowthFigures& f = tree.Root().figures;
  // A run that compared no sizes may still have folders whose space changed.
  return f.filesAdded == 0 && f.filesDeleted == 0 && f.filesChanged == 0 && f.grewBytes == 0 && f.shrankBytes == 0;
}

void PrintGrowthTree(const Context& ctx, const GrowthTree& tree, int depth, int top) {
  QtRegionalSettings regional;
  const bool colour = ctx.color == ColorMode::Always || (ctx.color == ColorMode::Auto && IsTerminal(stdout));
  PrintTree(tree, ShownLines(tree, depth, top), regional.Numbers(), colour);
}

ExitStatus RunGrowth(Context& ctx, const GrowthOptions& g) {
  if (g.from && g.disk)
    return UsageError(ctx, "--disk does not go with --from: the server keeps the files' sizes alone");
  if (g.from) return RunServerGrowth(ctx, g);
  if (g.machine || g.allMachines) return UsageError(ctx, "--machine and --all-machines go with --from");
  if (g.since && g.file) return UsageError(ctx, "growth takes --since or --file, not both");
  const Drive* drive = DriveArgument(ctx, g.drive);
  if (drive == nullptr) return ExitStatus::Usage;

  std::optional<std::int64_t> since;
  if (g.since) {
    since = ParseSince(*g.since, std::time(nullptr));
    if (!since) {
      return UsageError(
          ctx, "--since takes a span such as 7d, 12h or 2w, a date such as 2026-12-01 or an ISO time, not " + *g.since);
    }
  }

  GrowthTree tree(g.disk ? GrowthMeasure::Disk : GrowthMeasure::Sizes);
  LeftOutRuns leftOut;
  std::string period;
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  try {
    if (g.file) {
      // A file the user names: one that is no changes file of ours is a
      // wrong argument, not a failed run.
      std::optional<RunSummary> summary;
      try {
        summary = ReadSummary(*g.file);
      } catch (const SystemError& e) {
        // A file that is not there, no regular file, or far larger than any
        // changes file: the argument is wrong. A disk that fails is not.
        PutLine(stderr, "quarro-cli: " + e.Description());
        return e.Code() == std::errc::io_error ? ExitStatus::Failed : ExitStatus::Usage;
      }
      if (!summary) {
        PutLine(stderr, "quarro-cli: " + *g.file + " is no changes file of Quarro's: it has no summary line");
        return ExitStatus::Usage;
      }
      AddRun(tree, *g.file, leftOut);
      period = "in " + *g.file + " (the run of " + LocalTimeText(summary->started) + ")";
    } else {
      fs->CheckDataFolder(ctx.homePath);
      const HistoryStore history(*fs, ctx.homePath, drive->letter);
      const std::vector<HistoryRun> runs = since ? history.RunsSince(*since) : history.Runs();
      if (runs.empty()) {
        PutLine(stdout, since ? "No run of " + DriveName(drive->letter) + " since " + LocalTimeText(*since) + "."
                              : NoHistoryText(drive->letter));
        return ExitStatus::Ok;
      }
      if (since) {
        for (const HistoryRun& run : runs) AddRun(tree, ChangesSource(*fs, run.path), leftOut);
        period = "in " + std::to_string(runs.size()) + (runs.size() == 1 ? " run" : " runs") + " since " +
                 LocalTimeText(*since) + " (the last " + LocalTimeText(runs.back().time) + ")";
      } else {
        AddRun(tree, ChangesSource(*fs, runs.back().path), leftOut);
        period = "in the last run, " + LocalTimeText(runs.back().time);
      }
    }
  } catch (const SystemError& e) {
    PutLine(stderr, e.Message());
    return ExitStatus::Failed;
  }
  // Files that could not be read are named as history names them; they and
  // runs that cannot be trusted are left out of every figure.
  for (const std::string& why : leftOut.unreadable) PutLine(stderr, "quarro-cli: " + why + "; left out");
  for (const std::string& why : LeftOutTexts(leftOut)) period += "; " + why;

  // Figures that leave out a file that could not be read are not whole.
  const ExitStatus status = leftOut.unreadable.empty() ? ExitStatus::Ok : ExitStatus::Failed;
  if (NothingChanged(tree)) {
    PutLine(stdout, "No file changed " + period + ".");
    return status;
  }
  PutLine(stdout, "Growth of " + DriveName(drive->letter) + (g.disk ? " on the disk " : " ") + period);
  PrintGrowthTree(ctx, tree, g.depth, g.top);
  return status;
}

}  // namespace quarro::cli
