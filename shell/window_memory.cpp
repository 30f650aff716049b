/*
 * Keeps the main window's rectangle and maximised flag in a QSettings store, and fits a remembered
 * rectangle to the screens present now. Loading and storing must agree on the group and on both
 * key names. The placing functions touch no store: PlaceOnScreens asks TopEdgeOnSomeScreen about
 * one screen at a time, so that it knows which one to clamp to.
 */
#include "shell/window_memory.h"

#include <algorithm>

#include <QSettings>

namespace quarro {
namespace {

constexpr const char* kGroup = "MainWindow";

}  // namespace

std::unique_ptr<QSettings> OpenWindowPlaceStore(const std::string& file) {
  if (file.empty())
    return std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("Quarro"), QStringLiteral("Quarro 95"));
  return std::make_unique<QSettings>(QString::fromLocal8Bit(file.data(), static_cast<qsizetype>(file.size())),
                                     QSettings::IniFormat);
}

std::optional<WindowPlace> LoadWindowPlace(QSettings& store) {
  store.beginGroup(QLatin1String(kGroup));
  const QRect normal = store.value(QStringLiteral("normal")).toRect();
  const bool maximised = store.value(QStringLiteral("maximised"), false).toBool();
  store.endGroup();
  // A missing entry reads as a null QRect, which is not valid, so a first run ends here.
  if (!normal.isValid()) return std::nullopt;
  return WindowPlace{normal, maximised};
}

void StoreWindowPlace(QSettings& store, const WindowPlace& place) {
  store.beginGroup(QLatin1String(kGroup));
  store.setValue(QStringLiteral("normal"), place.normal);
  store.setValue(QStringLiteral("maximised"), place.maximised);
  store.endGroup();
  store.sync();
}

bool TopEdgeOnSomeScreen(const QRect& frame, const QList<QRect>& screens) {
  constexpr int kGrabWidth = 60;  // enough of the caption to take hold of
  constexpr int kGrabHeight = 20;
  const QRect topEdge(frame.topLeft(), QSize(frame.width(), kGrabHeight));
  for (const QRect& screen : screens) {
    const QRect seen = topEdge.intersected(screen);
    // The strip must show at its full height: a frame one pixel above a lone screen shows 19 rows
    // and fails.
    if (seen.width() >= kGrabWidth && seen.height() >= kGrabHeight) return true;
  }
  return false;
}

QRect PlaceOnScreens(const QRect& remembered, const QRect& fallback, const QList<QRect>& screens) {
  if (screens.isEmpty()) return remembered;
  const QRect* home = nullptr;
  for (const QRect& screen : screens) {
    if (home == nullptr && TopEdgeOnSomeScreen(remembered, {screen})) home = &screen;
  }
  const QRect& screen = home != nullptr ? *home : screens.front();
  QRect placed(home != nullptr ? remembered.topLeft() : fallback.topLeft(), remembered.size().boundedTo(screen.size()));
  // Bounding the size first keeps the upper limit from falling below the lower, as std::clamp
  // requires. QRect's right() is left + width - 1, hence the + 1: a window 800 wide on 0..1919
  // starts at 1120 at most.
  placed.moveLeft(std::clamp(placed.left(), screen.left(), screen.right() + 1 - placed.width()));
  placed.moveTop(std::clamp(placed.top(), screen.top(), screen.bottom() + 1 - placed.height()));
  return placed;
}

}  // namespace quarro
