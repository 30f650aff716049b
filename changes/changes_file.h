// The changes of an update run as data: a JSON Lines file with one object per
// changed file, in the order the run found them (a file moved to another
// folder is one object, where the later of its two changes was found), then
// one summary object (docs/changes-format.md). Written once the run's walk has
// ended, read back by `history`, `growth` and the window's "Where Did the
// Space Go?".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/change_spill.h"
#include "engine/change_note.h"
#include "engine/run_kind.h"
#include "engine/text_file.h"
#include "platform/api/file_system.h"
#include "platform/api/regional_settings.h"

namespace quarro {

std::string_view KindName(ChangeKind kind);  // "added", "deleted", "grew", "shrunk", "retimed", "moved"
std::optional<ChangeKind> KindFromName(std::string_view name);

// One changed file as a changes file holds it.
struct ChangeRecord {
  ChangeKind kind = ChangeKind::Added;
  std::string folder;  // "c:\usr\lib\"
  std::string name;
  std::string path;                // the file's real path; empty when it is not known
  std::string oldFolder, oldPath;  // a moved file's folder and real path before; empty for every other kind
  std::int64_t oldSize = 0, newSize = 0;
  std::string oldTime, newTime;                    // the recorded texts without their trailing blanks; empty where none
  std::optional<std::int64_t> oldEpoch, newEpoch;  // the same moments in seconds, where they could be read

  std::int64_t NetBytes() const { return newSize - oldSize; }
};

// A folder whose own files take another amount of space on the disk than at
// the run before (0 where the folder held no file).
struct DiskChange {
  std::string folder;  // "c:\usr\lib\"
  std::int64_t oldBytes = 0, newBytes = 0;

  std::int64_t NetBytes() const { return newBytes - oldBytes; }
};

// The closing object of a changes file.
struct RunSummary {
  std::string drive;                           // "c:"
  std::string root;                            // the drive's real root folder
  RunKind kind = RunKind::Update;              // Update or InfoOnly
  std::optional<std::int64_t> snapshotBefore;  // the old snapshot's time, seconds since 1970 UTC
  std::optional<std::int64_t> snapshotAfter;   // the new snapshot's time; none for View Info Only
  std::int64_t started = 0;                    // the run's start, seconds since 1970 UTC
  double durationSeconds = 0;
  bool complete = true;  // false for a run that was stopped: the changes end where it stopped
  // The old snapshot was damaged at this record (counted from 1): every
  // change from there on is untrustworthy, and sums leave the run out.
  std::optional<std::int64_t> baselineDamagedAt;
  std::int64_t addedBytes = 0, deletedBytes = 0, changedBytes = 0, netBytes = 0;
  std::int64_t addedFiles = 0, deletedFiles = 0, grewFiles = 0, shrunkFiles = 0, retimedFiles = 0;
  // The file's lines of folders' space on the disk are whole: false when
  // the run had no figures of the run before to compare with.
  bool diskFigures = false;
  std::int64_t diskNetBytes = 0;  // their sum: the drive's change on the disk
  // Files written as one moved line; each counts in addedFiles and in
  // deletedFiles too, as the report counts it.
  std::int64_t movedFiles = 0;
  // What the drive's exclusions left out: folders the walk did not enter,
  // files it did not record, and old records it did not compare (0 in files
  // written before there were exclusions).
  std::int64_t excludedFolders = 0, excludedFiles = 0, excludedBytes = 0;
  std::int64_t excludedOldFiles = 0, excludedOldBytes = 0;

  std::int64_t ChangedFiles() const { return grewFiles + shrunkFiles + retimedFiles; }
};

// A moment in UTC as ISO 8601 writes it: "2026-12-17T13:16:21Z", or in the
// basic form that file names take, "20261217T131621Z".
enum class IsoForm : std::uint8_t { Extended, Basic };
void AppendIsoUtc(std::string& out, std::int64_t epochSeconds, IsoForm form = IsoForm::Extended);
// "2026-12-17T13:16:21Z"
std::string IsoUtc(std::int64_t epochSeconds);
// Reads "2026-12-17T13:16:21Z", "2026-12-17T13:16:21+01:00" or "2026-12-17"
// (midnight UTC); nullopt for anything else, a day the month does not have
// (2026-02-29, 2026-04-31) too.
std::optional<std::int64_t> ReadIsoTime(std::string_view text);

// Writes a changes file to any number of open files (the history's file,
// the user's --changes file, stdout). The changes wait in a spill file until
// Finish, which pairs a deleted and an added file of the same name, size and
// time into one moved line (ChangeSpill) and writes every line, then the
// summary. Counts the changes as they come, so the summary's figures need no
// second pass. Throws SystemError when a write fails.
class ChangesWriter final : public ChangeSink {
 public:
  // `rootPath` is the drive's real root, for each file's real path;
  // `regional` reads the recorded texts back into moments; `spillPath` is
  // the spill file, one of the program's own, opened through `fs`, created
  // now and removed when the writer goes.
  ChangesWriter(std::string rootPath, const RegionalSettings& regional, FileSystem& fs, std::string spillPath);

  // The file stays the caller's, who closes it.
  void AddOutput(TextWriter& out) { outputs_.push_back(&out); }

  void Changed(const ChangeNote& note) override;
  // A folder's change on the disk, a line of its own after every change
  // line.
  void DiskChanged(std::string_view folder, std::int64_t oldBytes, std::int64_t newBytes);
  // Writes every change (unless a disk line has), fills the summary's
  // counts and writes it as the last line; the disk's net change only
  // where `summary.diskFigures` says the folder lines are whole.
  void Finish(RunSummary summary);
  // For a run that failed: writes the changes found so far, without a
  // summary, unless Finish began; never throws.
  void WriteFoundQuietly() noexcept;

  const RunSummary& Counts() const { return counts_; }

 private:
  void WriteChanges();
  void WriteChange(const ChangeNote& note);
  void WriteLine();

  std::string root_;
  const RegionalSettings& regional_;
  ChangeSpill spill_;
  bool written_ = false;  // the changes went out (or began to)
  std::vector<TextWriter*> outputs_;
  RunSummary counts_;
  std::string line_;
};

// Where a changes file is read from: a file the user names (links are
// followed), or one of the program's own, opened through its file system
// (never through a link).
struct ChangesSource {
  ChangesSource(std::string file) : path(std::move(file)) {}  // NOLINT: a path is a source
  ChangesSource(const char* file) : path(file) {}             // NOLINT
  ChangesSource(FileSystem& own, std::string file) : path(std::move(file)), fs(&own) {}
  std::string path;
  FileSystem* fs = nullptr;
};

// What a reader takes at most: a larger file or a longer line is no
// changes file of ours (a run's changes of a whole disk take a few hundred
// MB), and is refused with its name rather than read without end.
inline constexpr std::uint64_t kMostChangesFileBytes = std::uint64_t{1} << 30;
inline constexpr std::size_t kMostChangesLineBytes = std::size_t{1} << 20;

// Reads a changes file. `onChange` gets each record (the same object, filled
// anew each time); the summary, when the file has one, is returned. A line
// that is not a change or a summary of this format (a folder's change on the
// disk among them) is skipped; a file that
// cannot be read, is not a regular file or is beyond the bounds above
// throws SystemError.
std::optional<RunSummary> ReadChangesFile(const ChangesSource& source,
                                          const std::function<void(const ChangeRecord&)>& onChange);

// The same for sums: each record holds its kind, folder and sizes only (the
// other fields are empty), which lines in the writer's own layout give
// without a full parse.
std::optional<RunSummary> ReadChangeSizes(const ChangesSource& source,
                                          const std::function<void(const ChangeRecord&)>& onChange);
// The same, with each folder's change on the disk to `onDisk`.
std::optional<RunSummary> ReadChangeSizes(const ChangesSource& source,
                                          const std::function<void(const ChangeRecord&)>& onChange,
                                          const std::function<void(const DiskChange&)>& onDisk);

// Only the summary: read from the end of the file, without reading the rest.
std::optional<RunSummary> ReadSummary(const ChangesSource& source);

}  // namespace quarro
