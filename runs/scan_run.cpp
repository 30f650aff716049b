#include "runs/scan_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "changes/history.h"
#include "engine/k_figures.h"
#include "engine/walk.h"
#include "platform/api/error.h"
#include "runs/commit.h"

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

namespace {

// The path with its links followed and ".." removed, as far as it exists; a
// link to a file not made yet is followed too, to the name it would create.
std::filesystem::path Resolved(std::filesystem::path path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (int hops = 0; hops < 40; ++hops) {
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (!ec) path = resolved;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) break;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

}  // namespace

void RefuseProgramFileAsReport(const std::string& reportPath, const std::string& homePath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path report = fs::absolute(fs::path(reportPath), ec);
  report = Resolved(ec ? fs::path(reportPath) : report);
  const auto refuse = [&reportPath] {
    throw SystemError(ProgramErrc::kFileAccess,
                      "Path/File access error: a report cannot replace Quarro's own file " + reportPath);
  };

  const fs::file_status status = fs::status(report, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    throw SystemError(ProgramErrc::kFileAccess,
                      "Path/File access error: a report must be a regular file, and this is not: " + reportPath);
  }
  // By name: a file of the program's that is not there yet.
  // "/." names the folder on every system; a bare closing separator makes
  // the comparison fail on Windows.
  if (fs::equivalent(report.parent_path(), fs::path(homePath) / ".", ec) && !ec &&
      IsProgramFileName(report.filename().string())) {
    refuse();
  }
  if (!fs::exists(status)) return;
  // By identity: any name of the same file, through any link.
  for (fs::directory_iterator it(fs::path(homePath), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsProgramFileName(name) && !IsShippedFileName(name)) continue;
    std::error_code same;
    if (fs::equivalent(it->path(), report, same) && !same) refuse();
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

namespace {

std::int64_t NowUtc() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A stream of its own on the standard output, so that closing it leaves the
// program's own stdout open.
std::FILE* StandardOutputCopy() {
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
  if (stream == nullptr)
    throw SystemError(std::errc::bad_file_descriptor, "cannot write the changes to the standard output");
  return stream;
}

}  // namespace

RunOutcome ScanRun::Execute() {
  started_ = NowUtc();
  startedSteady_ = SteadySeconds();
  try {
    const RunOutcome outcome = request_.kind == RunKind::Initialize ? Initialize() : Update();
    lock_.reset();
    return outcome;
  } catch (...) {
    // A failed run closes its files, so that nothing half-written is kept
    // open, and commits nothing.
    CloseFilesQuietly();
    lock_.reset();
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

void ScanRun::Walk(FileStepSink* merge, std::string_view verb) {
  const int threads = request_.threads > 0 ? request_.threads : DefaultWalkThreads();
  quarro::Walk walk(s_.fs, s_.regional, s_.host, s_.cancel, *tempSnapshot_, merge, verb, threads);
  walk.ScanDir(WalkFolder{DriveRootPath(request_.drive.text), request_.drive.root});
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

RunOutcome ScanRun::Initialize() {
  RunHost& host = s_.host;
  s_.fs.RequireFolder(request_.drive.root);
  if (!TakeLock()) return RunOutcome::Cancelled;
  tempSnapshot_.emplace(s_.fs.OpenFile(request_.names.TempName, FileUse::CreateOwn), request_.names.TempName);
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
  if (!TakeLock()) return RunOutcome::Cancelled;
  RefuseProgramFileAsReport(request_.reportPath, s_.homePath);
  tempSnapshot_.emplace(s_.fs.OpenFile(request_.names.TempName, FileUse::CreateOwn), request_.names.TempName);
  oldSnapshot_.emplace(s_.fs.OpenFile(request_.names.DDFName, FileUse::ReadOwn), request_.names.DDFName);
  report_.emplace(s_.fs.OpenFile(request_.reportPath, FileUse::WriteReport), request_.reportPath);
  OpenChanges();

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
  Walk(&merge, kVerbChecking);
  if (!s_.cancel.IsCancelled()) merge.ReportRemainingDeleted(s_.cancel);
  bytes_ = merge.Totals();
  if (s_.cancel.IsCancelled()) {
    KeepChanges(false);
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
  KeepChanges(request_.kind == RunKind::Update);
  host.SetOutcome("Finished");
  host.SetStatus("Finished Updating");
  host.ShowOutcome();
  return RunOutcome::Finished;
}

void ScanRun::OpenChanges() {
  if (request_.keepHistory) {
    const std::string part = MakeHistoryFolder(s_.homePath, request_.drive.letter) + "last.part";
    changesPart_.emplace(s_.fs.OpenFile(part, FileUse::CreateOwn), part);
  }
  if (request_.changesPath == "-") {
    changesOut_.emplace(StandardOutputCopy(), "standard output");
  } else if (!request_.changesPath.empty()) {
    RefuseProgramFileAsReport(request_.changesPath, s_.homePath);
    changesOut_.emplace(s_.fs.OpenFile(request_.changesPath, FileUse::WriteReport), request_.changesPath);
  }
  if (!changesPart_ && !changesOut_) return;
  changes_.emplace(request_.drive.root, s_.regional);
  if (changesPart_) changes_->AddOutput(*changesPart_);
  if (changesOut_) changes_->AddOutput(*changesOut_);
}

void ScanRun::KeepChanges(bool committed) {
  if (!changes_) return;
  RunSummary summary;
  summary.drive = request_.drive.text.substr(0, 2);
  summary.root = request_.drive.root;
  summary.runKind = request_.kind == RunKind::InfoOnly ? "info-only" : "update";
  summary.snapshotBefore = request_.snapshotTime;
  if (committed) summary.snapshotAfter = NowUtc();
  summary.started = started_;
  summary.durationSeconds = std::round((SteadySeconds() - startedSteady_) * 1000) / 1000;  // to the millisecond
  summary.complete = !s_.cancel.IsCancelled();
  changes_->Finish(summary);
  if (changesOut_) {
    changesOut_->Close();
    changesOut_.reset();
  }
  if (!changesPart_) return;
  const std::string part = changesPart_->Path();
  changesPart_->Close();
  changesPart_.reset();
  if (!summary.complete) {
    // A stopped run leaves no history: its changes end where it stopped.
    s_.fs.Remove(part);
    return;
  }
  const std::string folder = HistoryFolder(s_.homePath, request_.drive.letter);
  s_.fs.FlushToDisk(part);
  changesFile_ = folder + std::string(kLastRunFileName);
  s_.fs.Rename(part, changesFile_);
  if (!committed) return;
  // The history's file is a second name of the last run's.
  const std::string stem = HistoryFileName(started_);
  std::string kept = folder + stem;
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(kept)); ++n) {
    kept = folder + stem.substr(0, stem.size() - 6) + "-" + std::to_string(n) + ".jsonl";
  }
  s_.fs.Link(changesFile_, kept);
  s_.fs.FlushFolder(kept);
  PruneHistory(s_.homePath, request_.drive.letter);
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
  // A failed run's changes are not kept.
  for (std::optional<TextWriter>* writer : {&changesPart_, &changesOut_}) {
    if (!*writer) continue;
    const std::string path = (*writer)->Path();
    try {
      (*writer)->Close();
    } catch (...) {
      // As above.
    }
    writer->reset();
    if (writer == &changesPart_) s_.fs.Remove(path);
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
