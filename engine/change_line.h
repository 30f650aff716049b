// The words of a change line, the same wherever a change is shown: the
// preview and the report of an update run, and the Space window reading the
// run's changes file. Each shower puts its own indent before the words and
// colours the line by its kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/change_note.h"
#include "platform/api/regional_settings.h"

namespace quarro {

// The preview's indent before every change line.
inline constexpr std::string_view kPreviewChangeIndent = "     ";

// The report's indent before a change line: ".   " before an added or a
// deleted file, ".     " before a size or a time that changed.
std::string_view ReportChangeIndent(ChangeKind line);

// The words of the line of kind `line` about `change`:
//   Added     "Added NAME (1.5K)"
//   Deleted   "Deleted NAME (1.5K)"
//   Grew      "NAME Grew from 1.000K to 2.000K"
//   Shrunk    "NAME Shrunk from 2.000K to 1.000K"
//   Retimed   "NAME Time changed from OLD to NEW", the stamps as given
//   Moved     "NAME Moved from c:\a\ (1.5K)", as MovedLineText words it
//             under the folder the file is in now
// The time line is asked of any change whose time changed: a file that grew
// or shrank may have a new time as well.
std::string ChangeLineText(ChangeKind line, const ChangeNote& change, const NumberSigns& signs);

// A moved file shows under each of its two folders (in the Space window; the
// preview and the report show its Deleted and Added lines):
//   Left      "NAME Moved to c:\b\ (1.5K)", under the folder it left
//   Arrived   "NAME Moved from c:\a\ (1.5K)", under the folder it is in now
enum class MoveSide : std::uint8_t { Left, Arrived };
std::string MovedLineText(MoveSide side, const ChangeNote& change, const NumberSigns& signs);

// Whether the change shows a time line: a re-dated file, and a file that
// grew or shrank with a different time text.
bool ShowsTimeLine(const ChangeNote& change);

// Calls `show(kind, words)` for every line the change shows, in order: the
// added, deleted, grown or shrunk line, then the time line where there is
// one.
template <class Show>
void ForEachChangeLine(const ChangeNote& change, const NumberSigns& signs, Show&& show) {
  if (change.kind != ChangeKind::Retimed) show(change.kind, ChangeLineText(change.kind, change, signs));
  if (ShowsTimeLine(change)) show(ChangeKind::Retimed, ChangeLineText(ChangeKind::Retimed, change, signs));
}

}  // namespace quarro
