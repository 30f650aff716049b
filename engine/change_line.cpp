/*
 * Builds the words of change lines from a ChangeNote. The caller passes the line's kind apart from
 * the note's own, so one note can give two lines; ShowsTimeLine decides whether the Retimed one
 * follows. Sizes go through FormatK with the caller's number signs, and nothing is kept between
 * calls.
 */
#include "engine/change_line.h"

#include "engine/k_figures.h"
#include "engine/text_order.h"

namespace quarro {

std::string_view ReportChangeIndent(ChangeKind line) {
  return line == ChangeKind::Added || line == ChangeKind::Deleted ? ".   " : ".     ";
}

// Stamps are compared with TextEqual, as CheckSizeDate does in the merge, so both agree on when a
// resized file also has a new time.
bool ShowsTimeLine(const ChangeNote& change) {
  switch (change.kind) {
    case ChangeKind::Retimed: return true;
    case ChangeKind::Grew:
    case ChangeKind::Shrunk: return !TextEqual(change.oldStamp, change.newStamp);
    case ChangeKind::Added:
    case ChangeKind::Deleted:
    case ChangeKind::Moved: return false;
  }
  return false;
}

// Branches on `line`, not `change.kind`: a Grew note asked for Retimed yields its stamps and no
// sizes.
std::string ChangeLineText(ChangeKind line, const ChangeNote& change, const NumberSigns& signs) {
  std::string text;
  switch (line) {
    case ChangeKind::Added:
    case ChangeKind::Deleted:
      text = line == ChangeKind::Added ? "Added " : "Deleted ";
      text += change.name;
      text += " (";
      text += FormatK(line == ChangeKind::Added ? change.newSize : change.oldSize, kPatternChangeK, signs);
      text += "K)";
      break;
    case ChangeKind::Grew:
    case ChangeKind::Shrunk:
      text = change.name;
      text += line == ChangeKind::Grew ? " Grew from " : " Shrunk from ";
      text += FormatK(change.oldSize, kPatternSizeK, signs);
      text += "K to ";
      text += FormatK(change.newSize, kPatternSizeK, signs);
      text += 'K';
      break;
    case ChangeKind::Retimed:
      text = change.name;
      text += " Time changed from ";
      text += change.oldStamp;
      text += " to ";
      text += change.newStamp;
      break;
    case ChangeKind::Moved: text = MovedLineText(MoveSide::Arrived, change, signs); break;
  }
  return text;
}

std::string MovedLineText(MoveSide side, const ChangeNote& change, const NumberSigns& signs) {
  std::string text(change.name);
  text += side == MoveSide::Left ? " Moved to " : " Moved from ";
  // Each side names the opposite folder: Left the present one, Arrived the former one.
  text += side == MoveSide::Left ? change.folder : change.oldFolder;
  text += " (";
  text += FormatK(change.newSize, kPatternChangeK, signs);
  text += "K)";
  return text;
}

}  // namespace quarro
