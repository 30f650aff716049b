#include <utility>

#include "engine/engine.h"
#include "engine/k_figures.h"
#include "engine/text_order.h"

namespace quarro {
namespace {

constexpr std::string_view kPreviewIndent = "     ";
constexpr std::string_view kReportChangeIndent = ".   ";
constexpr std::string_view kReportSizeIndent = ".     ";

}  // namespace

void SnapshotEngine::ReadOldRecord() {
  TextReader& old = files_.Reader(kSlotOldSnapshot);
  if (v_.OldSnapshotEnded || old.AtEnd()) {
    v_.OldDir.clear();
    v_.OldFile.clear();
    return;
  }
  if (ReadRecord(old, readBuffer_) != RecordRead::Ok) {
    // A damaged snapshot is reported once and then counts as ended: every
    // further file is added, and the run's commit heals the file.
    host_.ShowMessage(kDamagedSnapshotMessage);
    v_.OldSnapshotEnded = true;
    v_.OldDir.clear();
    v_.OldFile.clear();
    return;
  }
  v_.OldLen = readBuffer_.size;
  std::swap(v_.OldStamp, readBuffer_.stamp);
  std::swap(v_.OldDir, readBuffer_.dir);
  std::swap(v_.OldFile, readBuffer_.name);
}

bool SnapshotEngine::CompareFile() {
  if (v_.actcode == ReaderState::Read) ReadOldRecord();
  if (v_.Verb1 != kVerbChecking) return false;
  v_.WriteCode = true;

  if (TextEqualJoined(v_.OldDir, v_.OldFile, v_.NewDir, v_.NewFile)) {
    if (options_.sizeDate) CheckSizeDate();
    v_.actcode = ReaderState::Read;
    return false;
  }

  bool deleted;
  if (TextEqual(v_.OldDir, v_.NewDir)) {
    deleted = CompareText(v_.OldFile, v_.NewFile) > 0;
  } else {
    deleted = CompareText(v_.OldDir, v_.NewDir) > 0;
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
