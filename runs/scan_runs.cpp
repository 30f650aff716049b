/*
 * Carries out the file work of a scan run: it looks up a drive's snapshot, builds a new one
 * through a temporary file, and for an update adds a report with totals. Both runs set the shared
 * run values first, because the engine that Walk creates works from them and from the open file
 * slots. The walk writes to the temporary snapshot, and only a finished, uncancelled run copies it
 * over the drive's own. WriteTotals turns the byte totals left in the run values into closing
 * lines.
 */
#include "runs/scan_runs.h"

#include <filesystem>
#include <system_error>

#include "engine/k_figures.h"
#include "platform/system_error.h"

namespace quarro {

// Text after the second character is dropped, so "c: [disk]" gives "c:\"; text shorter than two
// characters is taken whole.
std::string DriveRootPath(std::string_view driveText) { return std::string(driveText.substr(0, 2)) + "\\"; }

std::string NoDataFileText(std::string_view driveText) {
  return "Quarro Has No Data File for " + std::string(driveText) + " yet.";
}

void RefuseProgramFileAsReport(const std::string& reportPath, const std::string& homePath) {
  namespace fs = std::filesystem;
  // Made absolute first, since a bare name such as "my.rpt" has no parent folder to compare.
  const fs::path report = fs::absolute(fs::path(reportPath));
  std::error_code ec;
  // Compares the folders themselves, not their spelling, so a link or a relative path to the
  // program folder still counts as that folder. When the comparison fails, for instance because
  // the folder does not exist, the path is not refused here.
  if (!fs::equivalent(report.parent_path(), fs::path(homePath), ec) || ec) return;
  if (IsProgramFileName(report.filename().string())) {
    throw SystemError(75, "Path/File access error: a report cannot replace Quarro's own file " + reportPath);
  }
}

SnapshotLookup LookUpSnapshot(const Drive& drive, const std::string& homePath, FileSystem& fs) {
  SnapshotLookup lookup;
  lookup.names = GetDrvName(drive.text, homePath);
  try {
    // A missing time means there is no snapshot; an exception skips the next assignment, so
    // fileExists keeps its default of true.
    lookup.timeStamp = fs.ModifiedTime(lookup.names.DDFName);
    lookup.fileExists = lookup.timeStamp.has_value();
  } catch (const SystemError& e) {
    lookup.error = "error " + e.Description() + "Called From GetDrvName";
  }
  return lookup;
}

void ScanRuns::Walk(const Drive& drive, CompareOptions options) {
  SnapshotEngine engine(v_, files_, fs_, regional_, host_, options);
  engine.ScanDir(WalkFolder{DriveRootPath(drive.text), drive.root});
}

RunOutcome ScanRuns::InitializeNewDrive(const Drive& drive, const DriveNames& names, CompareOptions options) {
  v_.Verb1 = kVerbInitializing;
  try {
    fs_.RequireFolder(drive.root);
    files_.OpenForWriting(kSlotTempSnapshot, names.TempName);
    // No old snapshot is opened in this run, so the reader state is Hold, where an update run sets
    // Read.
    v_.actcode = ReaderState::Hold;
    v_.WriteCode = true;
    v_.OldSnapshotEnded = false;
    host_.PlayCue(kCueStart);
    host_.ShowClock();
    host_.SetClockTimer(true);
    Walk(drive, options);
    // Closed before the copy below, and inside the try, so that a failure to close also prevents
    // the commit.
    files_.CloseAll();
  } catch (...) {
    // Nothing is committed from a walk that did not finish.
    files_.CloseAllQuietly();
    host_.SetClockTimer(false);
    throw;
  }
  host_.SetClockTimer(false);
  // A cancelled walk returns normally, so this check is what keeps its partial snapshot from
  // replacing the old one.
  if (host_.CancelRequested()) return RunOutcome::Cancelled;

  fs_.ReplaceWithCopy(names.TempName, names.DDFName);
  host_.UncheckInitialize();
  host_.SetOutcome("Done");
  host_.PlayCue(kCueDone);
  host_.ShowOutcome();
  host_.SetStatus("Done");
  return RunOutcome::Finished;
}

RunOutcome ScanRuns::UpdateInfo(const Drive& drive, const DriveNames& names, const UpdateRequest& request,
                                CompareOptions options) {
  v_.Verb1 = kVerbChecking;
  try {
    fs_.RequireFolder(drive.root);
    // Has to come before the report is opened for writing, or one of the program's own files could
    // already be overwritten.
    RefuseProgramFileAsReport(request.reportPath, homePath_);
    files_.OpenForWriting(kSlotTempSnapshot, names.TempName);
    files_.OpenForReading(kSlotOldSnapshot, names.DDFName);
    TextWriter& report = files_.OpenForWriting(kSlotReport, request.reportPath);

    const std::string header =
        "Disk Activity on " + drive.text + " Since " + regional_.DateTimeText(request.timeStamp);
    host_.AddPreviewLine(header, std::nullopt);
    report.WriteLine(header);
    host_.ShowPreview();

    v_.actcode = ReaderState::Read;
    v_.LastHeader.clear();
    // The run values outlive a single run, so totals from an earlier update would otherwise be
    // added to this one.
    v_.TotAdded = v_.TotDeleted = v_.TotChanged = 0;
    v_.WriteCode = true;
    v_.OldSnapshotEnded = false;

    host_.ShowClock();
    host_.PlayCue(kCueStart);
    host_.SetClockTimer(true);
    Walk(drive, options);
  } catch (...) {
    // A failed run closes its files, so that the next run can open them.
    files_.CloseAllQuietly();
    host_.SetClockTimer(false);
    throw;
  }
  if (host_.CancelRequested()) return RunOutcome::Cancelled;

  host_.PlayCue(kCueDone);
  host_.SetClockTimer(false);
  // Must run before CloseAll, as it still writes to the report's slot.
  WriteTotals();
  host_.EnableCurrentReport();
  files_.CloseAll();
  if (request.infoOnly) {
    host_.EndInfoOnly();
  } else {
    fs_.ReplaceWithCopy(names.TempName, names.DDFName);
  }
  host_.SetOutcome("Finished");
  host_.SetStatus("Finished Updating");
  host_.ShowOutcome();
  return RunOutcome::Finished;
}

void ScanRuns::WriteTotals() {
  // The net change is made from the two-decimal figures, not from the bytes.
  const DigitPattern pattern = ParseDigitPattern(kPatternTotalK);
  const NumberSigns& signs = regional_.Numbers();
  const std::int64_t a = KUnits(v_.TotAdded, pattern.decimals);
  const std::int64_t d = KUnits(v_.TotDeleted, pattern.decimals);
  const std::int64_t c = KUnits(v_.TotChanged, pattern.decimals);
  // Changes carry their own sign and are added. With 150 units added, 275 deleted and 25 changed,
  // the net is -100, which is -1.00 at two decimals and agrees with the printed lines.
  const std::int64_t n = a - d + c;
  totals_ = UpdateTotals{FormatUnits(a, pattern, signs), FormatUnits(d, pattern, signs),
                         FormatUnits(c, pattern, signs), FormatUnits(n, pattern, signs), n < 0};

  const std::string lines[4] = {
      "Total of Files Added = " + totals_.added + "K",
      "Total of Files Deleted = " + totals_.deleted + "K",
      "Changes to Existing Files = " + totals_.changed + "K",
      "Net Change = " + totals_.net,
  };
  host_.AddPreviewLine(" ", std::nullopt);
  for (int i = 0; i < 3; ++i) host_.AddPreviewLine(lines[i], std::nullopt);
  // The colour follows the rounded net, so a loss too small to show at two decimals stays
  // uncoloured.
  host_.AddPreviewLine(lines[3], totals_.netNegative ? std::optional<Rgb>(kColourNegativeNet) : std::nullopt);
  host_.ScrollPreviewToLast();

  TextWriter& report = files_.Writer(kSlotReport);
  report.WriteLine(" ");
  for (int i = 0; i < 3; ++i) report.WriteLine(lines[i]);
  report.WriteLine(lines[3] + "K");
}

}  // namespace quarro
