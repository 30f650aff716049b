// One scan run of a drive, shared by the window and the terminal front end:
// an initialize run builds the drive's snapshot; an update run also merges
// the walk with the old snapshot, writes the report with its header and
// totals, and commits the new snapshot unless it is a View Info Only run.
//
// One run at a time works in a program folder: a run holds the folder's lock
// from the opening of its temporary snapshot to the end of its commit, and a
// second run is refused (or, when asked, waits) while it does.
//
// The run owns what it uses: its lock, its temporary snapshot, the old
// snapshot and the report are members that close as the run ends or unwinds,
// and its merge state lives in the run alone. A cancel token, set by the Exit click, Ctrl-C
// or a signal, stops it at the walk's next pause; nothing is committed then.
#pragma once

#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "changes/changes_file.h"
#include "changes/disk_totals.h"
#include "changes/history.h"
#include "engine/cancel_token.h"
#include "engine/drive_names.h"
#include "engine/exclusions.h"
#include "engine/merge.h"
#include "engine/run_kind.h"
#include "engine/text_file.h"
#include "platform/api/drive.h"
#include "platform/api/file_system.h"
#include "platform/api/regional_settings.h"
#include "platform/api/sound_player.h"
#include "runs/changes_output.h"

namespace quarro {

// The window side of a run. Each hook is one visible step, called in the
// order the run takes; a front end without such a display keeps the defaults.
class RunHost : public EngineHost {
 public:
  virtual void PlayCue(std::string_view /*wavName*/) {}
  virtual void ShowClock() {}  // the action label gives way to the turning clock
  virtual void SetClockTimer(bool /*on*/) {}
  virtual void ShowPreview() {}
  virtual void UncheckInitialize() {}                    // a finished initialize run turns "Initialize Info Only" off
  virtual void EnableCurrentReport() {}                  // "Current &Report" prints this run's report
  virtual void EndInfoOnly() {}                          // "View Info Only" held for this one run
  virtual void SetOutcome(std::string_view /*word*/) {}  // the action label's text, in the title-bar colour
  virtual void ShowOutcome() {}                          // the action label returns, the clock goes

  // The drive's root shows no file while its snapshot lists files (or it is
  // a mount point with nothing mounted): `situation` says so. True makes
  // what the walk finds the new snapshot all the same; false commits
  // nothing. A host that cannot ask answers false.
  virtual bool AllowEmptySnapshot(std::string_view /*situation*/) { return false; }
  // The run ends without a commit for `situation`: the outcome word
  // "Canceled" and "Not committed: " + situation in the status line.
  virtual void ShowNotCommitted(std::string_view situation) {
    SetOutcome("Canceled");
    ShowOutcome();
    SetStatus("Not committed: " + std::string(situation));
  }
  // Before anything is committed: the preview lines are all where they go.
  // Throws SystemError when they could not be written (a full disk), which
  // fails the run; a reader that went away is no failure.
  virtual void FinishPreview() {}
};

enum class RunOutcome {
  Finished,
  Cancelled,
  LeftEmpty,  // the root showed no file (or was not mounted) and the host would not commit that
};

struct ScanRequest {
  RunKind kind = RunKind::Initialize;
  Drive drive;
  DriveNames names;
  CompareOptions options;
  std::string reportPath;  // update runs: the report the user named
  // Update runs: the report is a new one in the data folder's reports
  // folder, made once the run holds the folder (reportPath is then unused).
  bool automaticReport = false;
  // Update runs: the old snapshot's modified time as the drive was chosen;
  // the run reads it again once it holds the folder, for the header line.
  std::int64_t snapshotTime = 0;
  bool waitForLock = false;  // while another run holds the program folder: wait for it instead of failing
  // Update runs: where the changes go as data besides the history; none for
  // nowhere else.
  std::shared_ptr<ChangesOutput> changes;
  // Update runs: the changes go to the data folder too (last.jsonl, and the
  // drive's history once committed).
  bool keepHistory = true;
  // How many threads the walk lists folders on; 0 for DefaultWalkThreads().
  int threads = 0;
  // Patterns the walk leaves out in this run alone, besides the drive's
  // list in the data folder.
  std::vector<std::string> exclusions;
};

// The most threads a walk lists folders on.
inline constexpr int kMostWalkThreads = 8;

// A thread count as the user writes it: a whole number from 1 to
// kMostWalkThreads, nothing else; 0 for any other text. (Inline: the
// print program reads the option too, without the runs.)
inline int ParseWalkThreads(std::string_view text) {
  int n = 0;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), n);
  return err == std::errc() && end == text.data() + text.size() && n >= 1 && n <= kMostWalkThreads ? n : 0;
}

// The threads a walk uses when the run does not say: QUARRO_THREADS when it
// holds a number from 1 to kMostWalkThreads, otherwise the machine's cores,
// at most kMostWalkThreads.
int DefaultWalkThreads();

// Another run holds the program folder; what() is the text the user sees.
class FolderBusy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Another Quarro run is using FOLDER (process N); try again when it has
// finished." The process is left out when it is not known.
std::string FolderBusyText(std::string_view homePath, long holder);

// What a run works with; the references must outlive it.
struct RunServices {
  FileSystem& fs;
  const RegionalSettings& regional;
  RunHost& host;
  const CancelToken& cancel;
  std::string homePath;  // the program folder, with its closing separator
};

// The closing figures of an update run, as texts.
struct UpdateTotals {
  std::string added, deleted, changed, net;
  bool netNegative = false;
};

class ScanRun {
 public:
  ScanRun(RunServices services, ScanRequest request) : s_(std::move(services)), request_(std::move(request)) {}
  ScanRun(const ScanRun&) = delete;
  ScanRun& operator=(const ScanRun&) = delete;

  // Runs once. Throws FolderBusy when another run holds the program folder,
  // SystemError when a step fails; by then every file of the run is closed,
  // the lock is released and nothing is committed. CommitIncomplete (a
  // SystemError) when a step after the snapshot's commit failed.
  RunOutcome Execute();

  // After an update run: the byte totals and their closing texts.
  const MergeTotals& Bytes() const { return bytes_; }
  const UpdateTotals& Totals() const { return totals_; }
  // After an update run: its changes file in the data folder: the run in
  // the drive's history, or last.jsonl of a View Info Only run.
  const std::string& ChangesFile() const { return changesFile_; }
  // After an update run: the report it wrote (the one made for it when
  // automatic).
  const std::string& ReportPath() const { return request_.reportPath; }
  // After an update run: the record at which the old snapshot was found
  // damaged; nullopt when it read whole.
  std::optional<std::int64_t> BaselineDamagedAt() const { return damagedAt_; }
  // After a run: what the exclusions left out of the walk, and of the old
  // snapshot's records (update runs).
  const ExcludedCount& Excluded() const { return excluded_; }
  const ExcludedCount& ExcludedOld() const { return excludedOld_; }

 private:
  void ReleaseFolder() noexcept;
  bool TakeLock();  // false when cancelled while waiting for it
  // Checks the data folder and the drive; false when the host would not
  // walk a drive whose mount point has nothing mounted.
  bool Prepare();
  void SettleHistory();
  // The drive's list and the request's patterns; a line of the list that
  // cannot be taken is named to the host.
  void ReadExclusions();
  // The outcome's status text, with what the exclusions left out.
  std::string WithExcluded(std::string_view status) const;
  RunOutcome Initialize();
  RunOutcome Update();
  void OpenTempSnapshot();
  void CheckOutputs();
  // Returns the number of files the walk recorded.
  std::int64_t Walk(FileStepSink* merge, std::string_view verb);
  // After a walk that found no file: may it become the snapshot?
  bool MayCommitEmpty(bool oldHadRecords);
  // The drive's snapshot stays as it was: the outcome says why.
  RunOutcome LeaveAsItWas(std::string_view situation);
  void WriteTotals();
  void WriteReportEnd(std::string_view text) noexcept;
  void OpenChanges();
  // The new folder totals name the new snapshot; then an update run's
  // changes get each folder's change on the disk, when the old totals
  // belong to the old snapshot. Returns whether they did.
  void FinishDiskTotals();
  bool NoteDiskChanges();
  void FinishChanges(bool committing);
  void Commit();
  void CommitSnapshotAndTotals();
  void CloseFiles();
  void CloseFilesQuietly() noexcept;

  RunServices s_;
  ScanRequest request_;
  std::unique_ptr<HeldLock> lock_;  // declared first: released after the files are closed
  std::optional<TextWriter> tempSnapshot_;
  std::optional<TextReader> oldSnapshot_;
  std::optional<TextWriter> report_;
  std::optional<DiskTotalsWriter> diskTotals_;  // each folder's space on the disk, committed with the snapshot
  std::optional<TextWriter> runPart_;           // the history's copy, kept with the commit
  std::optional<TextWriter> lastPart_;          // last.jsonl's copy
  std::unique_ptr<TextWriter> changesOut_;      // the user's own copy
  std::optional<ChangesWriter> changes_;
  std::optional<HistoryStore> history_;
  HistoryStore::Parts parts_;
  std::string pending_;  // the history's entry while the snapshot is committed
  std::string changesFile_;
  FileFingerprint newSnapshot_;
  std::optional<FileFingerprint> oldSnapshotRead_;  // of the old snapshot, when the merge read it whole
  std::optional<std::int64_t> damagedAt_;
  bool emptyAllowed_ = false;  // the host let an empty or unmounted drive become the snapshot
  std::int64_t started_ = 0;
  double startedSteady_ = 0;
  MergeTotals bytes_;
  UpdateTotals totals_;
  Exclusions exclusions_;
  ExcludedCount excluded_;
  ExcludedCount excludedOld_;
};

// What choosing a drive finds out about its snapshot.
struct SnapshotLookup {
  DriveNames names;
  bool fileExists = true;
  std::optional<std::int64_t> timeStamp;  // the snapshot's modified time
  std::string error;                      // set when the time could not be read for another reason than absence
};

// The names of the drive's files and whether it has a snapshot yet. An error
// other than absence yields the message "error " + description + "Called From
// DriveNamesOf", and the drive counts as having a snapshot.
SnapshotLookup LookUpSnapshot(const Drive& drive, const std::string& homePath, FileSystem& fs);

// The refusals of an update run's outputs, and what an unattended run says
// of a damaged old snapshot or an empty drive.
//
// "The old snapshot of c: was damaged at record 12; this run's changes are
// not trustworthy and it made a new snapshot." (View Info Only runs make
// none, and say so.)
std::string BaselineDamagedText(std::string_view driveText, std::int64_t record, RunKind kind);
// "c: (/media/usb) has no files now; if the disk is not mounted, mount it and
// run again."
std::string EmptyRootText(std::string_view driveText, std::string_view root);
// "c: (/srv/disk) is not mounted now; mount it and run again."
std::string UnmountedRootText(std::string_view driveText, std::string_view root);

// "exclusions left out 3 folders and 12 files (1,234.56K)": what a walk
// left out; empty when nothing.
std::string ExcludedText(const ExcludedCount& excluded, const NumberSigns& signs);

// "Quarro Has No Data File for " + drive text + " yet."
std::string NoDataFileText(std::string_view driveText);

// A drive's root as the walk starts from it: the first two characters of the
// drive text and a backslash, "c:\".
std::string DriveRootPath(std::string_view driveText);

}  // namespace quarro
