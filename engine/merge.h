// The merge of the walk with the old snapshot (CompareFile): both run in the
// same descending order, so one pass over the old snapshot, one record ahead,
// tells each file added, deleted, resized or re-dated. The change lines go to
// the preview and the report; the byte totals are kept for the closing lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/cancel_token.h"
#include "engine/change_note.h"
#include "engine/engine_host.h"
#include "engine/exclusions.h"
#include "engine/snapshot_record.h"
#include "engine/text_file.h"
#include "engine/walk.h"
#include "platform/api/regional_settings.h"

namespace quarro {

inline constexpr std::string_view kDamagedSnapshotMessage = "oops, read past end";

struct CompareOptions {
  bool sizeDate = true;     // "Size / Timestaps": report resized and re-dated files
  bool addsDeletes = true;  // "Adds / Deletes": write the lines of added and deleted files
};

// Compares two folder texts as the walk orders folders: name by name, names
// equal under the text order (twins differing in letter case only) by their
// bytes, and a folder before every folder below it. <0, 0 or >0 as a ranks
// before, with or after b.
int CompareFolders(std::string_view a, std::string_view b);

// The bytes an update run found changed.
struct MergeTotals {
  std::int64_t added = 0;
  std::int64_t deleted = 0;
  std::int64_t changed = 0;  // new size minus old size, summed over resized files
};

class Merge final : public FileStepSink {
 public:
  Merge(TextReader& oldSnapshot, TextWriter& report, const RegionalSettings& regional, EngineHost& host,
        CompareOptions options)
      : old_(oldSnapshot), report_(report), regional_(regional), host_(host), options_(options) {}

  // One file step: Repeat after a Deleted verdict, when the same file must
  // be compared with the next old record.
  MergeStep CompareFile(const CurrentFile& file) override;

  // After a walk that ended normally: every old record not yet matched or
  // reported is a file that is gone. Each is reported and counted as Deleted,
  // in the order read; events run every 151 records, and a cancel seen then
  // stops the report.
  void ReportRemainingDeleted(const CancelToken& cancel);

  const MergeTotals& Totals() const { return totals_; }

  // The record (counted from 1) at which the old snapshot was found damaged:
  // cut inside a record, a field not of its kind, a size out of range, or a
  // record out of the walk's order. From there on the old snapshot counted
  // as ended, so every later file was reported added: the run's changes
  // cannot be trusted. nullopt while it reads whole.
  std::optional<std::int64_t> DamagedAt() const { return damagedAt_; }

  // Every change found from now on is also noted to `sink` (null: none).
  void NoteChangesTo(ChangeSink* sink) { changes_ = sink; }

  // From now on the old records where `exclusions` (which must outlive the
  // merge) leave files out are passed over: not compared, not reported,
  // only counted. They are read, and checked for damage, as every record is.
  void LeaveOut(const Exclusions& exclusions) { leaveOut_.emplace(exclusions); }
  // The old records passed over so far.
  const ExcludedCount& ExcludedOld() const { return excludedOld_; }

 private:
  enum class ReaderState {
    Read,  // the next comparison first reads the next old record
    Hold,  // it keeps the current old record
  };

  void ReadOldRecord();
  bool ReadAhead();
  void ReportDeleted();
  void CheckSizeDate(const CurrentFile& file);
  void AddHeader(std::string_view dir);
  // The change's lines, under their folder's header, in the preview and
  // the report.
  void ShowChange(const ChangeNote& change);

  TextReader& old_;
  TextWriter& report_;
  const RegionalSettings& regional_;
  EngineHost& host_;
  CompareOptions options_;
  ChangeSink* changes_ = nullptr;

  ReaderState reader_ = ReaderState::Read;
  MergeTotals totals_;
  std::string lastHeader_;  // folder of the last "In " header line
  bool oldEnded_ = false;   // set once a damaged old snapshot was reported
  std::int64_t recordsRead_ = 0;
  std::optional<std::int64_t> damagedAt_;

  // The current old record; an empty one (no folder, no name) ranks before
  // every file. The old snapshot is read one record ahead, and the record
  // before the current one is kept, so that twins differing in letter case
  // only are seen.
  SnapshotRecord current_;
  bool currentTwin_ = false;
  SnapshotRecord next_;
  bool haveNext_ = false;
  std::optional<RecordExclusion> leaveOut_;
  ExcludedCount excludedOld_;
  SnapshotRecord passedOver_;    // the last record passed over
  bool passedOverLast_ = false;  // and it was the last record read
  bool primed_ = false;
  std::string prevDir_, prevFile_;
};

}  // namespace quarro
