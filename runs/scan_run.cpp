#include "runs/scan_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>

#include "changes/history.h"
#include "engine/k_figures.h"
#include "engine/own_files.h"
#include "engine/walk.h"
#include "platform/api/error.h"
#include "runs/commit.h"
#include "runs/exclusion_list.h"

namespace quarro {

std::string DriveRootPath(std::string_view driveText) { return std::string(driveText.substr(0, 2)) + "\\"; }

std::string NoDataFileText(std::string_view driveText) {
  return "Quarro Has No Data File for " + std::string(driveText) + " yet.";
}

std::string FolderBusyText(std::string_view homePath, long holder) {
  std::string folder(homePath);
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  std::string text = "Another Quarro run is using " + folder;
  if (holder > 0) text += " (process " + std::to_string(holder) + ")";
  return text + "; try again when it has finished.";
}

std::string BaselineDamagedText(std::string_view driveText, std::int64_t record, RunKind kind) {
  std::string text = "The old snapshot of " + std::string(driveText.substr(0, 2)) + " was damaged at record " +
                     std::to_string(record) + "; this run's changes are not trustworthy";
  return text + (kind == RunKind::InfoOnly ? " and View Info Only left it as it was." : " and it made a new snapshot.");
}

std::string EmptyRootText(std::string_view driveText, std::string_view root) {
  return std::string(driveText.substr(0, 2)) + " (" + std::string(root) +
         ") has no files now; if the disk is not mounted, mount it and run again.";
}

std::string UnmountedRootText(std::string_view driveText, std::string_view root) {
  return std::string(driveText.substr(0, 2)) + " (" + std::string(root) +
         ") is not mounted now; mount it and run again.";
}

std::string ExcludedText(const ExcludedCount& excluded, const NumberSigns& signs) {
  if (!excluded.Any()) return {};
  const auto counted = [](std::int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
  };
  std::string text = "exclusions left out ";
  if (excluded.folders != 0) text += counted(excluded.folders, "folder", "folders");
  if (excluded.folders != 0 && excluded.files != 0) text += " and ";
  if (excluded.files != 0) {
    text += counted(excluded.files, "file", "files") + " (" + FormatK(excluded.bytes, kPatternTotalK, signs) + "K)";
  }
  return text;
}

SnapshotLookup LookUpSnapshot(const Drive& drive, const std::string& homePath, FileSystem& fs) {
  SnapshotLookup lookup;
  lookup.names = DriveNamesOf(drive.text, homePath);
  try {
    lookup.timeStamp = fs.ModifiedTime(lookup.names.snapshotPath);
    lookup.fileExists = lookup.timeStamp.has_value();
  } catch (const SystemError& e) {
    lookup.error = "error " + e.Description() + "Called From DriveNamesOf";
  }
  return lookup;
}

namespace {

std::int64_t NowUtc() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Closes a writer of a run that failed or was stopped; its own failure adds
// nothing to that.
template <typename Writer>
void CloseQuietly(Writer& writer) noexcept {
  if (!writer) return;
  try {
    writer->Close();
  } catch (...) {
    // The run ends as it was going to: failed, or stopped.
  }
  writer.reset();
}

}  // namespace

RunOutcome ScanRun::Execute() {
  started_ = NowUtc();
  startedSteady_ = SteadySeconds();
  try {
    const RunOutcome outcome = request_.kind == RunKind::Initialize ? Initialize() : Update();
    ReleaseFolder();
    return outcome;
  } catch (const CommitIncomplete&) {
    // Committed: nothing of the run may go now.
    CloseFilesQuietly();
    ReleaseFolder();
    s_.host.SetClockTimer(false);
    throw;
  } catch (...) {
    // A failed run closes its files, so that nothing half-written is kept
    // open, and commits nothing.
    WriteReportEnd("Incomplete report: the run failed before its end.");
    if (changes_) changes_->WriteFoundQuietly();
    CloseFilesQuietly();
    if (history_) history_->Discard(parts_, pending_);
    ReleaseFolder();
    s_.host.SetClockTimer(false);
    throw;
  }
}

int DefaultWalkThreads() {
  if (const char* given = std::getenv("QUARRO_THREADS"); given != nullptr) {
    if (const int n = ParseWalkThreads(given); n > 0) return n;
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, kMostWalkThreads));
}

std::int64_t ScanRun::Walk(FileStepSink* merge, std::string_view verb) {
  const int threads = request_.threads > 0 ? request_.threads : DefaultWalkThreads();
  quarro::Walk walk(s_.fs, s_.regional, s_.host, s_.cancel, *tempSnapshot_, merge, verb, threads);
  walk.SumFoldersTo(diskTotals_ ? &*diskTotals_ : nullptr);
  if (!exclusions_.Empty()) walk.LeaveOut(exclusions_);
  walk.ScanDir(WalkFolder{DriveRootPath(request_.drive.text), request_.drive.root});
  excluded_ = walk.Excluded();
  return walk.FilesRecorded();
}

void ScanRun::ReleaseFolder() noexcept {
  // The changes' spill file goes while the folder is still the run's: a run
  // that takes it next makes its own under the same name.
  changes_.reset();
  lock_.reset();
}

bool ScanRun::TakeLock() {
  const std::string path = s_.homePath + kLockFileName;
  for (bool waiting = false;; waiting = true) {
    LockAttempt attempt = s_.fs.TryLock(path);
    if (attempt.lock) {
      lock_ = std::move(attempt.lock);
      return true;
    }
    if (!request_.waitForLock) throw FolderBusy(FolderBusyText(s_.homePath, attempt.holder));
    if (!waiting) s_.host.SetStatus("Waiting for the other Quarro run to finish");
    s_.host.LetEventsRun();
    if (s_.cancel.IsCancelled()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool ScanRun::Prepare() {
  // Before anything is read or written: a data folder that others could
  // change would let them forge what the run compares with.
  s_.fs.CheckDataFolder(s_.homePath);
  s_.fs.RequireFolder(request_.drive.root);
  if (s_.fs.IsUnmountedMountPoint(request_.drive.root)) {
    if (!s_.host.AllowEmptySnapshot(UnmountedRootText(request_.drive.text, request_.drive.root))) return false;
    emptyAllowed_ = true;
  }
  return true;
}

void ScanRun::SettleHistory() {
  // A run killed between keeping its changes and finishing its commit left
  // them pending: they stay when the drive's snapshot is the one they name.
  HistoryStore history(s_.fs, s_.homePath, request_.drive.letter);
  history.SettlePending([this] { return FingerprintOf(s_.fs, request_.names.snapshotPath); });
}

void ScanRun::ReadExclusions() {
  std::vector<std::string> problems;
  exclusions_ = LoadExclusions(s_.fs, s_.homePath, request_.drive.letter, request_.exclusions, problems);
  for (const std::string& problem : problems) s_.host.Warn(problem + "; it is left out");
}

std::string ScanRun::WithExcluded(std::string_view status) const {
  const std::string excluded = ExcludedText(excluded_, s_.regional.Numbers());
  return excluded.empty() ? std::string(status) : std::string(status) + "; " + excluded;
}

void ScanRun::OpenTempSnapshot() {
  tempSnapshot_.emplace(s_.fs.OpenFile(request_.names.tempSnapshotPath, FileUse::CreateOwn),
                        request_.names.tempSnapshotPath);
  tempSnapshot_->TakeFingerprint();
  // What each folder takes on the disk goes with every snapshot committed.
  if (request_.kind != RunKind::InfoOnly)
    diskTotals_.emplace(s_.fs, DiskTotalsPartPath(request_.names), exclusions_.Fingerprint());
}

bool ScanRun::MayCommitEmpty(bool oldHadRecords) {
  if (!oldHadRecords || emptyAllowed_) return true;
  // An unmounted disk, a share not up: walked, the drive would look as if
  // every file on it had been deleted.
  return s_.host.AllowEmptySnapshot(EmptyRootText(request_.drive.text, request_.drive.root));
}

RunOutcome ScanRun::LeaveAsItWas(std::string_view situation) {
  s_.host.SetClockTimer(false);
  s_.host.ShowNotCommitted(situation);
  return RunOutcome::LeftEmpty;
}

RunOutcome ScanRun::Initialize() {
  RunHost& host = s_.host;
  if (!Prepare()) return LeaveAsItWas(UnmountedRootText(request_.drive.text, request_.drive.root));
  if (!TakeLock()) return RunOutcome::Cancelled;
  SettleHistory();
  ReadExclusions();
  OpenTempSnapshot();
  host.PlayCue(kCueStart);
  host.ShowClock();
  host.SetClockTimer(true);
  const std::int64_t files = Walk(nullptr, kVerbInitializing);
  if (s_.cancel.IsCancelled()) {
    CloseFilesQuietly();
    host.SetClockTimer(false);
    return RunOutcome::Cancelled;
  }
  if (files == 0) {
    const std::optional<FileFingerprint> old = FingerprintOf(s_.fs, request_.names.snapshotPath);
    if (!MayCommitEmpty(old && old->size > 0)) {
      CloseFilesQuietly();
      return LeaveAsItWas(EmptyRootText(request_.drive.text, request_.drive.root));
    }
  }
  CloseFiles();
  host.SetClockTimer(false);
  FinishDiskTotals();

  CommitSnapshotAndTotals();
  host.UncheckInitialize();
  host.SetOutcome("Done");
  host.PlayCue(kCueDone);
  host.ShowOutcome();
  host.SetStatus(WithExcluded("Done"));
  return RunOutcome::Finished;
}

void ScanRun::CheckOutputs() {
  // Every output is checked before any is opened, so that a bad one leaves
  // the others as they were.
  if (!request_.automaticReport) RefuseOwnFileAsOutput(request_.reportPath, s_.homePath, "a report");
  const std::string changes = request_.changes ? request_.changes->FilePath() : std::string();
  if (changes.empty()) return;
  RefuseOwnFileAsOutput(changes, s_.homePath, "the changes file");
  std::error_code ec;
  if (!request_.automaticReport && std::filesystem::equivalent(request_.reportPath, changes, ec) && !ec) {
    throw SystemError(ProgramErrc::kFileAccess,
                      "Path/File access error: the changes file cannot be the report too: " + changes);
  }
}

RunOutcome ScanRun::Update() {
  RunHost& host = s_.host;
  if (!Prepare()) return LeaveAsItWas(UnmountedRootText(request_.drive.text, request_.drive.root));
  if (!TakeLock()) return RunOutcome::Cancelled;
  SettleHistory();
  ReadExclusions();
  CheckOutputs();
  // The temporary name goes first: after a commit it is a second name of the
  // snapshot, which Windows will not take away while the file is open.
  OpenTempSnapshot();
  // Opened and dated under the lock: a run that waited compares with the
  // snapshot the run before it committed, and names its time.
  oldSnapshot_.emplace(s_.fs.OpenFile(request_.names.snapshotPath, FileUse::ReadOwn), request_.names.snapshotPath);
  const std::optional<std::int64_t> since = s_.fs.ModifiedTime(request_.names.snapshotPath);
  if (!since) throw SystemError(std::errc::no_such_file_or_directory, NoDataFileText(request_.drive.text));
  request_.snapshotTime = *since;
  if (request_.automaticReport) {
    request_.reportPath = MakeAutomaticReport(s_.fs, s_.homePath, request_.drive.letter, NowUtc());
  }
  report_.emplace(s_.fs.OpenFile(request_.reportPath, FileUse::WriteReport), request_.reportPath);
  OpenChanges();
  // The old folder totals count only when they name the old snapshot as
  // the merge reads it.
  if (changes_ && diskTotals_) oldSnapshot_->TakeFingerprint();

  const std::string header = "Disk Activity on " + request_.drive.text + " Since " +
                             s_.regional.DateTimeText(request_.snapshotTime);
  host.AddPreviewLine(header, std::nullopt);
  report_->WriteLine(header);
  host.ShowPreview();

  host.ShowClock();
  host.PlayCue(kCueStart);
  host.SetClockTimer(true);
  Merge merge(*oldSnapshot_, *report_, s_.regional, host, request_.options);
  merge.NoteChangesTo(changes_ ? &*changes_ : nullptr);
  if (!exclusions_.Empty()) merge.LeaveOut(exclusions_);
  const std::int64_t files = Walk(&merge, kVerbChecking);
  if (!s_.cancel.IsCancelled() && files == 0 && !MayCommitEmpty(!oldSnapshot_->AtEnd())) {
    const std::string situation = EmptyRootText(request_.drive.text, request_.drive.root);
    WriteReportEnd("Not committed: " + situation);
    CloseFilesQuietly();
    if (history_) history_->Discard(parts_, pending_);
    return LeaveAsItWas(situation);
  }
  if (!s_.cancel.IsCancelled()) merge.ReportRemainingDeleted(s_.cancel);
  bytes_ = merge.Totals();
  damagedAt_ = merge.DamagedAt();
  if (!s_.cancel.IsCancelled() && !damagedAt_ && oldSnapshot_->AtEnd()) oldSnapshotRead_ = oldSnapshot_->Fingerprint();
  excludedOld_ = merge.ExcludedOld();
  if (s_.cancel.IsCancelled()) {
    WriteReportEnd("Incomplete report: the run was stopped before its end.");
    FinishChanges(false);
    CloseFilesQuietly();
    if (history_) history_->Discard(parts_, pending_);
    return RunOutcome::Cancelled;
  }

  host.PlayCue(kCueDone);
  host.SetClockTimer(false);
  WriteTotals();
  host.EnableCurrentReport();
  host.FinishPreview();
  CloseFiles();
  FinishDiskTotals();
  FinishChanges(request_.kind == RunKind::Update);
  if (request_.kind == RunKind::InfoOnly) {
    host.EndInfoOnly();
    if (history_) {
      history_->KeepLast(parts_.last);
      changesFile_ = history_->LastRunFile();
    }
  } else {
    Commit();
  }
  host.SetOutcome("Finished");
  host.SetStatus(damagedAt_ ? BaselineDamagedText(request_.drive.text, *damagedAt_, request_.kind)
                            : WithExcluded("Finished Updating"));
  host.ShowOutcome();
  return RunOutcome::Finished;
}

void ScanRun::Commit() {
  // The changes are on the disk before the snapshot's rename, as a pending
  // entry of the history; the rename commits both.
  if (!parts_.run.empty()) pending_ = history_->MakePending(parts_, started_, newSnapshot_);
  if (damagedAt_) {
    // The evidence stays: the damaged file beside the new snapshot.
    KeepCopyOf(s_.fs, request_.names.snapshotPath, request_.names.snapshotPath + kDamagedSnapshotSuffix);
  }
  CommitSnapshotAndTotals();
  if (pending_.empty()) return;
  try {
    changesFile_ = history_->KeepPending(pending_, parts_.last);
  } catch (const SystemError& e) {
    // The next run settles the pending entry against this snapshot.
    throw CommitIncomplete(e);
  }
  pending_.clear();
}

void ScanRun::OpenChanges() {
  if (request_.keepHistory) {
    history_.emplace(s_.fs, s_.homePath, request_.drive.letter);
    parts_ = history_->BeginRun();
    // A View Info Only run commits nothing: it leaves last.jsonl alone.
    if (request_.kind == RunKind::InfoOnly) parts_.run.clear();
    if (!parts_.run.empty()) {
      runPart_.emplace(s_.fs.OpenFile(parts_.run, FileUse::CreateOwn), parts_.run, TextWriter::kSmallBuffer);
    }
    lastPart_.emplace(s_.fs.OpenFile(parts_.last, FileUse::CreateOwn), parts_.last, TextWriter::kSmallBuffer);
  }
  if (request_.changes) changesOut_ = request_.changes->Open(s_.fs);
  if (!lastPart_ && !changesOut_) return;
  changes_.emplace(request_.drive.root, s_.regional, s_.fs, s_.homePath + kChangesSpillName);
  for (std::optional<TextWriter>* out : {&runPart_, &lastPart_}) {
    if (*out) changes_->AddOutput(**out);
  }
  if (changesOut_) changes_->AddOutput(*changesOut_);
}

void ScanRun::FinishChanges(bool committing) {
  if (!changes_) return;
  RunSummary summary;
  summary.drive = request_.drive.text.substr(0, 2);
  summary.root = request_.drive.root;
  summary.kind = request_.kind;
  summary.snapshotBefore = request_.snapshotTime;
  if (committing) summary.snapshotAfter = NowUtc();
  summary.started = started_;
  summary.durationSeconds = std::round((SteadySeconds() - startedSteady_) * 1000) / 1000;  // to the millisecond
  summary.complete = !s_.cancel.IsCancelled();
  summary.baselineDamagedAt = damagedAt_;
  summary.diskFigures = committing && NoteDiskChanges();
  summary.excludedFolders = excluded_.folders;
  summary.excludedFiles = excluded_.files;
  summary.excludedBytes = excluded_.bytes;
  summary.excludedOldFiles = excludedOld_.files;
  summary.excludedOldBytes = excludedOld_.bytes;
  changes_->Finish(summary);
  // The user's copy is whole before anything is committed: a failure here
  // commits nothing. A reader of the standard output that went away takes
  // nothing more, and is no failure.
  if (changesOut_) {
    changesOut_->Close();
    changesOut_.reset();
  }
  for (std::optional<TextWriter>* part : {&runPart_, &lastPart_}) {
    if (!*part) continue;
    (*part)->Close();
    part->reset();
  }
}

void ScanRun::CommitSnapshotAndTotals() {
  const SnapshotCompanion totals{DiskTotalsPartPath(request_.names), DiskTotalsPath(request_.names)};
  CommitSnapshot(s_.fs, request_.names.tempSnapshotPath, request_.names.snapshotPath, diskTotals_ ? &totals : nullptr);
}

void ScanRun::FinishDiskTotals() {
  if (diskTotals_) diskTotals_->Finish(newSnapshot_);
}

bool ScanRun::NoteDiskChanges() {
  if (!diskTotals_ || !oldSnapshotRead_) return false;
  return CompareDiskTotals(s_.fs, DiskTotalsPath(request_.names), *oldSnapshotRead_, exclusions_.Fingerprint(),
                           diskTotals_->Path(),
                           [this](std::string_view folder, std::int64_t oldBytes, std::int64_t newBytes) {
                             changes_->DiskChanged(folder, oldBytes, newBytes);
                           });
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
    if (writer == &tempSnapshot_) newSnapshot_ = (*writer)->Fingerprint();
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
  CloseQuietly(runPart_);
  CloseQuietly(lastPart_);
  CloseQuietly(changesOut_);
  if (diskTotals_) {
    // Never renamed into place: nothing else would remove it.
    const std::string part = diskTotals_->Path();
    diskTotals_.reset();
    s_.fs.Remove(part);
  }
}

void ScanRun::WriteReportEnd(std::string_view text) noexcept {
  if (!report_) return;
  try {
    report_->WriteLine(" ");
    report_->WriteLine(text);
  } catch (...) {
    // The report itself may be what failed; the run's outcome says why.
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
