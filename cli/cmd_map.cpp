// map: the map of a drive's snapshot as a picture, PNG or SVG, with the
// same layout and colours as the windows'; with --since, the growth map of
// every run since then. Runs in quarro-cli-print, which draws.
#include <QBuffer>
#include <QByteArray>

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "changes/history.h"
#include "cli/change_text.h"
#include "cli/cli.h"
#include "cli/cli_host.h"
#include "cli/terminal_text.h"
#include "cli/whole_file.h"
#include "engine/own_files.h"
#include "platform/api/error.h"
#include "platform/qt_regional_settings.h"
#include "platform/system_file_system.h"
#include "runs/scan_run.h"
#include "tree/map_disk.h"
#include "tree/map_painter.h"
#include "tree/map_svg.h"

namespace quarro::cli {
namespace {

std::string PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw SystemError(std::errc::io_error, "the map cannot be made a PNG");
  return bytes.toStdString();
}

// The runs since a moment, added up file by file; what they leave out is said.
MapChanges PeriodChanges(FileSystem& fs, const std::string& homePath, char letter, std::int64_t since, bool& whole) {
  MapChanges changes;
  const std::vector<HistoryRun> runs = HistoryStore(fs, homePath, letter).RunsSince(since);
  if (runs.empty()) {
    PutLine(stderr, "quarro-cli: no run of " + DriveName(letter) + " since " + LocalTimeText(since) +
                        "; nothing shows as grown or shrunk");
  }
  LeftOutRuns leftOut;
  for (const HistoryRun& run : runs) AddMapRun(changes, ChangesSource(fs, run.path), leftOut);
  for (const std::string& why : leftOut.unreadable) PutLine(stderr, "quarro-cli: " + why + "; left out");
  if (leftOut.damaged > 0) PutLine(stderr, "quarro-cli: " + DamagedLeftOutText(leftOut.damaged));
  whole = leftOut.unreadable.empty();
  return changes;
}

}  // namespace

ExitStatus RunMap(Context& ctx, const MapOptions& o) {
  // The command line has checked both; the moment is read as the command runs.
  if (!o.png && !o.svg) return UsageError(ctx, "map needs --png FILE or --svg FILE");
  std::optional<std::int64_t> since;
  if (o.since) {
    since = ParseSince(*o.since, std::time(nullptr));
    if (!since) return UsageError(ctx, SinceProblem(*o.since));
  }
  const DriveSnapshot snapshot = FindDriveSnapshot(ctx, o.drive);
  if (snapshot.drive == nullptr) return snapshot.status;
  const auto fs = MakeSystemFileSystem();
  const std::string& out = o.png ? *o.png : *o.svg;
  const std::string& path = snapshot.path;

  WorkState state;
  state.StartTree();
  WatchInterrupts();
  CliHost progress(state, !ctx.quiet && IsTerminal(stderr), false);
  CliTreeHost host(state, progress);
  try {
    RefuseOwnFileAsOutput(out, ctx.homePath, o.png ? "a PNG" : "an SVG");
    TreeMap map;
    TreeRead read;
    std::optional<FileFingerprint> readSnapshot;
    {
      TextReader records(fs->OpenFile(path, FileUse::ReadOwn), path);
      if (o.disk) records.TakeFingerprint();
      read = LoadMap(records, host, map);
      readSnapshot = records.Fingerprint();
    }
    progress.EndProgress();
    if (read.end == TreeReadEnd::Cancelled) return CancelledExitStatus();
    if (read.end == TreeReadEnd::Damaged) {
      PutLine(stderr, "quarro-cli: record " + std::to_string(read.records + 1) + " of " + path +
                          " is damaged; no map is drawn");
      return ExitStatus::Failed;
    }
    if (o.disk) {
      // The totals must belong to the snapshot just read.
      const std::unique_ptr<FolderTotals> totals = ReadMapDiskTotals(*fs, path, *readSnapshot);
      if (totals == nullptr) {
        PutLine(stderr, "quarro-cli: " + NoDiskFiguresText(snapshot.drive->letter) + "; no map is drawn");
        return ExitStatus::Failed;
      }
      map.Weigh(totals.get());
    }

    bool whole = true;
    const MapChanges changes = since ? PeriodChanges(*fs, ctx.homePath, snapshot.drive->letter, *since, whole)
                                     : MapChanges();
    const MapColours colours(map, since ? MapColouring::Growth : MapColouring::ByFolder, &changes);
    std::string bytes;
    if (o.png) {
      bytes = PngBytes(DrawMap(map, map.Root(), QSize(o.width, o.height), colours));
    } else {
      const QtRegionalSettings regional;
      const MapStyle style{1, 15, 40, 3, 8};
      const MapLayout layout(map, map.Root(),
                             MapRect{0, 0, static_cast<double>(o.width), static_cast<double>(o.height)}, style);
      bytes = MapSvg(map, layout, colours, style, regional.Numbers());
    }
    // Ctrl-C while it was drawn: no picture.
    host.LetEventsRun();
    if (host.CancelRequested()) return CancelledExitStatus();
    WriteWhole(out, bytes);
    // A map whose colours leave out a run that could not be read is not whole.
    return whole ? ExitStatus::Ok : ExitStatus::Failed;
  } catch (const SystemError& e) {
    progress.EndProgress();
    PutLine(stderr, e.Message());
    return ExitStatus::Failed;
  }
}

}  // namespace quarro::cli
