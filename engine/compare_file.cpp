#include <utility>

#include "engine/engine.h"
#include "engine/k_figures.h"
#include "engine/text_order.h"

namespace quarro {
namespace {

constexpr std::string_view kPreviewIndent = "     ";
constexpr std::string_view kReportChangeIndent = ".   ";
constexpr std::string_view kReportSizeIndent = ".     ";

// Two records that differ in letter case only, in their folder or their name.
bool IsCaseTwin(const std::string& dirA, const std::string& nameA, const std::string& dirB,
                const std::string& nameB) {
  if (dirA != dirB) return TextEqual(dirA, dirB);
  return nameA != nameB && TextEqual(nameA, nameB);
}

}  // namespace

bool SnapshotEngine::ReadAhead() {
  TextReader& old = files_.Reader(kSlotOldSnapshot);
  if (v_.OldSnapshotEnded || old.AtEnd()) return false;
  if (ReadRecord(old, next_) != RecordRead::Ok) {
    // A damaged snapshot is reported once and then counts as ended: every
    // further file is added, and the run's commit heals the file.
    host_.ShowMessage(kDamagedSnapshotMessage);
    v_.OldSnapshotEnded = true;
    return false;
  }
  return true;
}

void SnapshotEngine::ReadOldRecord() {
  if (!primed_) {
    haveNext_ = ReadAhead();
    primed_ = true;
    v_.OldDir.clear();  // what an earlier run left is no neighbour of this run's records
    v_.OldFile.clear();
  }
  prevDir_.swap(v_.OldDir);
  prevFile_.swap(v_.OldFile);
  if (!haveNext_) {
    v_.OldDir.clear();
    v_.OldFile.clear();
    v_.OldTwin = false;
    return;
  }
  v_.OldLen = next_.size;
  std::swap(v_.OldStamp, next_.stamp);
  std::swap(v_.OldDir, next_.dir);
  std::swap(v_.OldFile, next_.name);
  haveNext_ = ReadAhead();
  v_.OldTwin = IsCaseTwin(prevDir_, prevFile_, v_.OldDir, v_.OldFile) ||
               (haveNext_ && IsCaseTwin(v_.OldDir, v_.OldFile, next_.dir, next_.name));
}

// Ranks a after b? Where twins differing in letter case only are about, the
// walk's own tie-break (byte order) decides between them.
bool SnapshotEngine::RanksAfter(const std::string& a, const std::string& b, bool twins) const {
  const int c = CompareText(a, b);
  if (c != 0 || !twins) return c > 0;
  return a > b;
}

bool SnapshotEngine::CompareFile() {
  if (v_.actcode == ReaderState::Read) ReadOldRecord();
  if (v_.Verb1 != kVerbChecking) return false;
  v_.WriteCode = true;

  // A file renamed in letter case only is the same file, unless a twin that
  // differs in letter case only stands beside it: then only the exact name is.
  const bool twins = v_.NewTwin || v_.OldTwin;
  if (TextEqualJoined(v_.OldDir, v_.OldFile, v_.NewDir, v_.NewFile) &&
      (!twins || (v_.OldDir == v_.NewDir && v_.OldFile == v_.NewFile))) {
    if (options_.sizeDate) CheckSizeDate();
    v_.actcode = ReaderState::Read;
    return false;
  }

  bool deleted;
  if (TextEqual(v_.OldDir, v_.NewDir) && (!twins || v_.OldDir == v_.NewDir)) {
    deleted = RanksAfter(v_.OldFile, v_.NewFile, twins);
  } else {
    deleted = RanksAfter(v_.OldDir, v_.NewDir, twins);
  }

  const NumberSigns& signs = regional_.Numbers();
  if (!deleted) {
    v_.TotAdded += v_.NewLen;
    if (options_.addsDeletes) {
      AddHeader(v_.NewDir);
      const std::string text = "Added " + v_.NewFile + " (" + FormatK(v_.NewLen, kPatternChangeK, signs) + "K)";
      ReportChange(std::string(kPreviewIndent) + text, std::string(kReportChangeIndent) + text, kColourAdded);
    }
    v_.actcode = ReaderState::Hold;
    return false;
  }

  v_.TotDeleted += v_.OldLen;
  if (options_.addsDeletes) {
    AddHeader(v_.OldDir);
    const std::string text = "Deleted " + v_.OldFile + " (" + FormatK(v_.OldLen, kPatternChangeK, signs) + "K)";
    ReportChange(std::string(kPreviewIndent) + text, std::string(kReportChangeIndent) + text, kColourDeleted);
  }
  v_.WriteCode = false;
  v_.actcode = ReaderState::Read;
  return true;
}

void SnapshotEngine::CheckSizeDate() {
  if (v_.NewLen != v_.OldLen) {
    const NumberSigns& signs = regional_.Numbers();
    const std::string kn = FormatK(v_.NewLen, kPatternSizeK, signs);
    const std::string ko = FormatK(v_.OldLen, kPatternSizeK, signs);
    const char* verb = v_.NewLen > v_.OldLen ? " Grew from " : " Shrunk from ";
    v_.TotChanged += v_.NewLen - v_.OldLen;
    AddHeader(v_.NewDir);
    const std::string text = v_.NewFile + verb + ko + "K to " + kn + "K";
    ReportChange(std::string(kPreviewIndent) + text, std::string(kReportSizeIndent) + text, kColourResized);
  }
  if (!TextEqual(v_.NewStamp, v_.OldStamp)) {
    AddHeader(v_.NewDir);
    const std::string text = v_.NewFile + " Time changed from " + v_.OldStamp + " to " + v_.NewStamp;
    ReportChange(std::string(kPreviewIndent) + text, std::string(kReportSizeIndent) + text, kColourRedated);
  }
}

void SnapshotEngine::AddHeader(const std::string& dir) {
  if (TextEqual(dir, v_.LastHeader)) return;
  v_.LastHeader = dir;
  const std::string header = "In " + dir;
  host_.AddPreviewLine(" ", std::nullopt);
  host_.AddPreviewLine(header, std::nullopt);
  TextWriter& report = files_.Writer(kSlotReport);
  report.WriteLine(" ");
  report.WriteLine(header);
}

void SnapshotEngine::ReportChange(std::string_view previewText, std::string_view reportText, Rgb colour) {
  host_.AddPreviewLine(previewText, colour);
  files_.Writer(kSlotReport).WriteLine(reportText);
}

}  // namespace quarro
