#include "runs/scan_run.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "engine/k_figures.h"
#include "engine/walk.h"
#include "platform/api/error.h"
#include "runs/commit.h"

namespace quarro {

std::string DriveRootPath(std::string_view driveText) { return std::string(driveText.substr(0, 2)) + "\\"; }

std::string NoDataFileText(std::string_view driveText) {
  return "Quarro Has No Data File for " + std::string(driveText) + " yet.";
}

void RefuseProgramFileAsReport(const std::string& reportPath, const std::string& homePath) {
  namespace fs = std::filesystem;
  const fs::path report = fs::absolute(fs::path(reportPath));
  std::error_code ec;
  if (!fs::equivalent(report.parent_path(), fs::path(homePath), ec) || ec) return;
  if (IsProgramFileName(report.filename().string())) {
    throw SystemError(ProgramErrc::kFileAccess,
                      "Path/File access error: a report cannot replace Quarro's own file " + reportPath);
  }
}

SnapshotLookup LookUpSnapshot(const Drive& drive, const std::string& homePath, FileSystem& fs) {
  SnapshotLookup lookup;
  lookup.names = GetDrvName(drive.text, homePath);
  try {
    lookup.timeStamp = fs.ModifiedTime(lookup.names.DDFName);
    lookup.fileExists = lookup.timeStamp.has_value();
  } catch (const SystemError& e) {
    lookup.error = "error " + e.Description() + "Called From GetDrvName";
  }
  return lookup;
}

RunOutcome ScanRun::Execute() {
  try {
    return request_.kind == RunKind::Initialize ? Initialize() : Update();
  } catch (...) {
    // A failed run closes its files, so that nothing half-written is kept
    // open, and commits nothing.
    CloseFilesQuietly();
    s_.host.SetClockTimer(false);
    throw;
  }
}

void ScanRun::Walk(FileStepSink* merge, std::string_view verb) {
  quarro::Walk walk(s_.fs, s_.regional, s_.host, s_.cancel, *tempSnapshot_, merge, verb);
  walk.ScanDir(WalkFolder{DriveRootPath(request_.drive.text), request_.drive.root});
}

RunOutcome ScanRun::Initialize() {
  RunHost& host = s_.host;
  s_.fs.RequireFolder(request_.drive.root);
  tempSnapshot_.emplace(request_.names.TempName);
  host.PlayCue(kCueStart);
  host.ShowClock();
  host.SetClockTimer(true);
  Walk(nullptr, kVerbInitializing);
  if (s_.cancel.IsCancelled()) {
    CloseFilesQuietly();
    host.SetClockTimer(false);
    return RunOutcome::Cancelled;
  }
  CloseFiles();
  host.SetClockTimer(false);

  CommitSnapshot(s_.fs, request_.names.TempName, request_.names.DDFName);
  host.UncheckInitialize();
  host.SetOutcome("Done");
  host.PlayCue(kCueDone);
  host.ShowOutcome();
  host.SetStatus("Done");
  return RunOutcome::Finished;
}

RunOutcome ScanRun::Update() {
  RunHost& host = s_.host;
  s_.fs.RequireFolder(request_.drive.root);
  RefuseProgramFileAsReport(request_.reportPath, s_.homePath);
  tempSnapshot_.emplace(request_.names.TempName);
  oldSnapshot_.emplace(request_.names.DDFName);
  report_.emplace(request_.reportPath);

  const std::string header = "Disk Activity on " + request_.drive.text + " Since " +
                             s_.regional.DateTimeText(request_.snapshotTime);
  host.AddPreviewLine(header, std::nullopt);
  report_->WriteLine(header);
  host.ShowPreview();

  host.ShowClock();
  host.PlayCue(kCueStart);
  host.SetClockTimer(true);
  Merge merge(*oldSnapshot_, *report_, s_.regional, host, request_.options);
  Walk(&merge, kVerbChecking);
  if (!s_.cancel.IsCancelled()) merge.ReportRemainingDeleted(s_.cancel);
  bytes_ = merge.Totals();
  if (s_.cancel.IsCancelled()) {
    CloseFilesQuietly();
    return RunOutcome::Cancelled;
  }

  host.PlayCue(kCueDone);
  host.SetClockTimer(false);
  WriteTotals();
  host.EnableCurrentReport();
  CloseFiles();
  if (request_.kind == RunKind::InfoOnly) {
    host.EndInfoOnly();
  } else {
    CommitSnapshot(s_.fs, request_.names.TempName, request_.names.DDFName);
  }
  host.SetOutcome("Finished");
  host.SetStatus("Finished Updating");
  host.ShowOutcome();
  return RunOutcome::Finished;
}

void ScanRun::CloseFiles() {
  // Every file is closed even when one fails; the first failure is reported.
  std::exception_ptr first;
  for (std::optional<TextWriter>* writer : {&tempSnapshot_, &report_}) {
    if (!*writer) continue;
    try {
      (*writer)->Close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
    writer->reset();
  }
  oldSnapshot_.reset();
  if (first) std::rethrow_exception(first);
}

void ScanRun::CloseFilesQuietly() noexcept {
  try {
    CloseFiles();
  } catch (...) {
    // The run is failing or cancelled already; this failure adds nothing.
  }
}

void ScanRun::WriteTotals() {
  // The net change is made from the two-decimal figures, not from the bytes.
  const DigitPattern pattern = ParseDigitPattern(kPatternTotalK);
  const NumberSigns& signs = s_.regional.Numbers();
  const std::int64_t a = KUnits(bytes_.added, pattern.decimals);
  const std::int64_t d = KUnits(bytes_.deleted, pattern.decimals);
  const std::int64_t c = KUnits(bytes_.changed, pattern.decimals);
  const std::int64_t n = a - d + c;
  totals_ = UpdateTotals{FormatUnits(a, pattern, signs), FormatUnits(d, pattern, signs), FormatUnits(c, pattern, signs),
                         FormatUnits(n, pattern, signs), n < 0};

  const std::string lines[4] = {
      "Total of Files Added = " + totals_.added + "K",
      "Total of Files Deleted = " + totals_.deleted + "K",
      "Changes to Existing Files = " + totals_.changed + "K",
      "Net Change = " + totals_.net,
  };
  RunHost& host = s_.host;
  host.AddPreviewLine(" ", std::nullopt);
  for (int i = 0; i < 3; ++i) host.AddPreviewLine(lines[i], std::nullopt);
  host.AddPreviewLine(lines[3], totals_.netNegative ? std::optional<Rgb>(kColourNegativeNet) : std::nullopt);
  host.ScrollPreviewToLast();

  report_->WriteLine(" ");
  for (int i = 0; i < 3; ++i) report_->WriteLine(lines[i]);
  report_->WriteLine(lines[3] + "K");
}

}  // namespace quarro
