// Where the main window was: its size, position and maximised state, kept
// per user between runs of the program in the toolkit's settings store (not
// in the program's own settings file, whose layout is fixed).
#pragma once

#include <QList>
#include <QRect>
#include <memory>
#include <optional>
#include <string>

class QSettings;

namespace quarro {

struct WindowPlace {
  QRect normal;  // the frame's top-left corner and the window's size, when not maximised
  bool maximised = false;
};

// The store in `file` (an INI file), or the user's own when `file` is empty.
std::unique_ptr<QSettings> OpenWindowPlaceStore(const std::string& file);

std::optional<WindowPlace> LoadWindowPlace(QSettings& store);
void StoreWindowPlace(QSettings& store, const WindowPlace& place);

// A remembered position is kept while some screen shows enough of the
// window's top edge to grab it; otherwise it is ignored.
bool TopEdgeOnSomeScreen(const QRect& frame, const QList<QRect>& screens);

// Where a remembered window goes now: on the screen that shows its top edge
// it keeps its place, made no larger than that screen and moved wholly onto
// it; off every screen (a monitor since removed) it keeps `fallback`'s
// place, made no larger than the first screen.
QRect PlaceOnScreens(const QRect& remembered, const QRect& fallback, const QList<QRect>& screens);

}  // namespace quarro
