#include "engine/merge.h"

#include <algorithm>
#include <utility>

#include "engine/change_line.h"
#include "engine/text_order.h"

namespace quarro {
namespace {

// Two records that differ in letter case only, in their folder or their name.
bool IsCaseTwin(std::string_view dirA, std::string_view nameA, std::string_view dirB, std::string_view nameB) {
  if (dirA != dirB) return TextEqual(dirA, dirB);
  return nameA != nameB && TextEqual(nameA, nameB);
}

// Ranks a after b? Where twins differing in letter case only are about, the
// walk's own tie-break (byte order) decides between them.
bool RanksAfter(std::string_view a, std::string_view b, bool twins) {
  const int c = CompareText(a, b);
  if (c != 0 || !twins) return c > 0;
  return a > b;
}

}  // namespace

int CompareFolders(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    const size_t ea = std::min(a.find('\\'), a.size());
    const size_t eb = std::min(b.find('\\'), b.size());
    const std::string_view na = a.substr(0, ea);
    const std::string_view nb = b.substr(0, eb);
    const int c = CompareText(na, nb);
    if (c != 0) return c;
    if (na != nb) return na < nb ? -1 : 1;
    a.remove_prefix(std::min(ea + 1, a.size()));
    b.remove_prefix(std::min(eb + 1, b.size()));
  }
  return static_cast<int>(!a.empty()) - static_cast<int>(!b.empty());
}

namespace {

// Can the walk have written record b right after record a? It writes them in
// descending order. Equal ranks come only from names that differ in letter
// case only (in descending byte order) and from names that record the same
// after substitution; below twin folders that record the same, the names of
// the second folder start again from the top.
bool FollowsInWalkOrder(const SnapshotRecord& a, const SnapshotRecord& b) {
  if (a.dir != b.dir) return CompareFolders(a.dir, b.dir) > 0;
  if (HoldsSubstitute(a.dir)) return true;
  const int c = CompareText(a.name, b.name);
  if (c != 0) return c > 0;
  if (a.name != b.name) return a.name > b.name;
  return HoldsSubstitute(a.name);
}

std::string Concat(std::string_view a, std::string_view b) {
  std::string s;
  s.reserve(a.size() + b.size());
  s.append(a).append(b);
  return s;
}

}  // namespace

bool Merge::ReadAhead() {
  for (;;) {
    if (oldEnded_ || old_.AtEnd()) return false;
    // The record just read must rank below the one read before it: the
    // current record, once the reader is primed, or one passed over since.
    ++recordsRead_;
    const SnapshotRecord& before = passedOverLast_ ? passedOver_ : current_;
    const bool haveBefore = passedOverLast_ || primed_;
    if (ReadRecord(old_, next_) != RecordRead::Ok || (haveBefore && !FollowsInWalkOrder(before, next_))) {
      // A damaged snapshot, a cut record or one out of order, is reported once
      // and then counts as ended: every further file is added, and the run's
      // commit heals the file.
      host_.ShowMessage(kDamagedSnapshotMessage);
      oldEnded_ = true;
      damagedAt_ = recordsRead_;
      return false;
    }
    passedOverLast_ = false;
    if (!leaveOut_ || !leaveOut_->Excludes(next_.dir, next_.name)) return true;
    // Where the walk leaves files out, their old records say nothing.
    ++excludedOld_.files;
    excludedOld_.bytes = AddBytes(excludedOld_.bytes, next_.size);
    std::swap(passedOver_, next_);
    passedOverLast_ = true;
  }
}

void Merge::ReadOldRecord() {
  if (!primed_) {
    haveNext_ = ReadAhead();
    primed_ = true;
  }
  prevDir_.swap(current_.dir);
  prevFile_.swap(current_.name);
  if (!haveNext_) {
    current_.dir.clear();
    current_.name.clear();
    currentTwin_ = false;
    return;
  }
  current_.size = next_.size;
  std::swap(current_.stamp, next_.stamp);
  std::swap(current_.dir, next_.dir);
  std::swap(current_.name, next_.name);
  haveNext_ = ReadAhead();
  currentTwin_ = IsCaseTwin(prevDir_, prevFile_, current_.dir, current_.name) ||
                 (haveNext_ && IsCaseTwin(current_.dir, current_.name, next_.dir, next_.name));
}

MergeStep Merge::CompareFile(const CurrentFile& file) {
  if (reader_ == ReaderState::Read) ReadOldRecord();

  // A file renamed in letter case only is the same file, unless a twin that
  // differs in letter case only stands beside it: then only the exact name is.
  const bool twins = file.twin || currentTwin_;
  if (TextEqualJoined(current_.dir, current_.name, file.dir, file.name) &&
      (!twins || (current_.dir == file.dir && current_.name == file.name))) {
    if (options_.sizeDate) CheckSizeDate(file);
    reader_ = ReaderState::Read;
    return MergeStep::Advance;
  }

  bool deleted;
  if (TextEqual(current_.dir, file.dir) && (!twins || current_.dir == file.dir)) {
    deleted = RanksAfter(current_.name, file.name, twins);
  } else {
    deleted = RanksAfter(current_.dir, file.dir, twins);
  }

  if (!deleted) {
    totals_.added = AddBytes(totals_.added, file.size);
    const ChangeNote note{ChangeKind::Added, file.dir, file.name, 0, file.size, {}, file.stamp, file.mtime};
    if (changes_ != nullptr) changes_->Changed(note);
    if (options_.addsDeletes) ShowChange(note);
    reader_ = ReaderState::Hold;
    return MergeStep::Advance;
  }

  ReportDeleted();
  reader_ = ReaderState::Read;
  return MergeStep::Repeat;
}

void Merge::ReportDeleted() {
  totals_.deleted = AddBytes(totals_.deleted, current_.size);
  const ChangeNote note{ChangeKind::Deleted, current_.dir, current_.name, current_.size, 0, current_.stamp, {}, {}};
  if (changes_ != nullptr) changes_->Changed(note);
  if (options_.addsDeletes) ShowChange(note);
}

void Merge::ReportRemainingDeleted(const CancelToken& cancel) {
  // A held record was compared but neither matched nor reported yet.
  if (reader_ == ReaderState::Read) ReadOldRecord();
  FilePause pause;
  while (!current_.dir.empty() || !current_.name.empty()) {
    ReportDeleted();
    if (pause.AfterStep(host_, cancel)) return;
    ReadOldRecord();
  }
  reader_ = ReaderState::Hold;
}

void Merge::CheckSizeDate(const CurrentFile& file) {
  const bool retimed = !TextEqual(file.stamp, current_.stamp);
  if (!retimed && file.size == current_.size) return;
  // One note per file, even when both its size and its time changed; its
  // lines say each.
  const ChangeKind kind = file.size > current_.size   ? ChangeKind::Grew
                          : file.size < current_.size ? ChangeKind::Shrunk
                                                      : ChangeKind::Retimed;
  const ChangeNote note{kind, file.dir, file.name, current_.size, file.size, current_.stamp, file.stamp, file.mtime};
  if (changes_ != nullptr) changes_->Changed(note);
  if (kind != ChangeKind::Retimed) totals_.changed = AddBytes(totals_.changed, file.size - current_.size);
  ShowChange(note);
}

void Merge::AddHeader(std::string_view dir) {
  if (TextEqual(dir, lastHeader_)) return;
  lastHeader_ = dir;
  const std::string header = Concat("In ", dir);
  host_.AddPreviewLine(" ", std::nullopt);
  host_.AddPreviewLine(header, std::nullopt);
  report_.WriteLine(" ");
  report_.WriteLine(header);
}

void Merge::ShowChange(const ChangeNote& change) {
  ForEachChangeLine(change, regional_.Numbers(), [this, &change](ChangeKind line, const std::string& text) {
    AddHeader(change.folder);
    host_.AddChangeLine(line, Concat(kPreviewChangeIndent, text));
    report_.WriteLine(Concat(ReportChangeIndent(line), text));
  });
}

}  // namespace quarro
