// What the walk and the merge ask of the window that hosts a run (or of the
// terminal front end that stands in for it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/change_note.h"

namespace quarro {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The text colours of the preview list.
inline constexpr Rgb kColourAdded{0, 0, 128};
inline constexpr Rgb kColourDeleted{0, 128, 0};
inline constexpr Rgb kColourResized{128, 0, 0};
inline constexpr Rgb kColourRedated{128, 128, 0};
// A moved file's lines, which the Space window shows (the preview shows its
// Deleted and Added lines).
inline constexpr Rgb kColourMoved{128, 0, 128};
inline constexpr Rgb kColourNegativeNet{255, 0, 0};

// The preview's colour for a change line of that kind.
constexpr Rgb ChangeLineColour(ChangeKind line) {
  switch (line) {
    case ChangeKind::Added: return kColourAdded;
    case ChangeKind::Deleted: return kColourDeleted;
    case ChangeKind::Grew:
    case ChangeKind::Shrunk: return kColourResized;
    case ChangeKind::Retimed: return kColourRedated;
    case ChangeKind::Moved: return kColourMoved;
  }
  return {};
}

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  // The one line of status text.
  virtual void SetStatus(std::string_view text) = 0;

  // Appends a line to the preview list; without a colour it takes the list's
  // default text colour.
  virtual void AddPreviewLine(std::string_view text, std::optional<Rgb> colour) = 0;
  // Appends a change line of that kind (its indent included). A front end
  // that colours change lines its own way does it by the kind here; by
  // default the line takes the preview's colour for its kind.
  virtual void AddChangeLine(ChangeKind kind, std::string_view text) { AddPreviewLine(text, ChangeLineColour(kind)); }
  virtual std::size_t PreviewLineCount() const = 0;
  // Scrolls the preview list so that its last line is its first visible one.
  virtual void ScrollPreviewToLast() = 0;

  // Lets pending window events run; the Exit click may run inside it and
  // cancel the run's token.
  virtual void LetEventsRun() = 0;

  // A message box with an OK button.
  virtual void ShowMessage(std::string_view text) = 0;

  // Something the user should know that does not stop the run (a file the
  // walk had to leave out): no box to click, the run goes on.
  virtual void Warn(std::string_view /*text*/) {}
};

}  // namespace quarro
