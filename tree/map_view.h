// The map of a drive's snapshot as a widget: read on a thread of its own
// after the window is up, so the window goes on answering, and stopped by
// Stop, Escape, or the window closing. A click chooses a folder (outlined),
// a double-click shows the folder below the one shown that holds the point,
// Backspace goes back up; the right button asks to open the folder. The
// tooltip names the file or folder under the pointer and its size.
#pragma once

#include <QImage>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/api/regional_settings.h"
#include "tree/map_colours.h"
#include "tree/map_layout.h"
#include "tree/treemap.h"

namespace quarro {

// A map laid out and painted for one size, colouring and folder shown.
struct DrawnMap {
  std::uint32_t top = TreeMap::kNone;
  QSize size;
  qreal ratio = 1;  // device pixels to the view's
  MapColouring colouring = MapColouring::ByFolder;
  const MapChanges* changes = nullptr;
  std::unique_ptr<MapColours> colours;
  MapLayout layout;
  QImage picture;
  bool Fits(std::uint32_t t, QSize s, qreal r, MapColouring c, const MapChanges* ch) const {
    return top == t && size == s && ratio == r && colouring == c && changes == ch;
  }
};

// Lays out and paints `map` from `top` for a view of `size` on `background`.
DrawnMap DrawMapFor(const TreeMap& map, std::uint32_t top, QSize size, qreal ratio, const QColor& background,
                    MapColouring colouring, const MapChanges* changes);

// Figures per folder to weigh a map by, for the snapshot of a fingerprint;
// none when there are none for it.
using MapWeights = std::function<std::unique_ptr<FolderTotals>(const FileFingerprint& snapshot)>;

// The read of a snapshot into a map, on a thread of its own, and its first
// picture painted there too. The owner is told of progress and of the end
// through the callbacks, on that thread.
class MapBuild {
 public:
  using Progress = std::function<void(std::string text)>;
  using Draw = std::function<DrawnMap(const TreeMap& map)>;
  // The map (none when stopped) with its first picture, how the read ended
  // and why it failed.
  using Done = std::function<void(std::unique_ptr<TreeMap> map, std::unique_ptr<DrawnMap> drawn, TreeRead read,
                                  std::string failure)>;

  // Reads the open `snapshot` (which it then owns), named `path`. With
  // `weights`, a whole read is weighed by the folder figures it gives for
  // the snapshot read (its fingerprint); none from it fails the map with
  // `noWeights`.
  MapBuild(std::FILE* snapshot, std::string path, Progress progress, Draw draw, Done done, MapWeights weights = {},
           std::string noWeights = {});
  ~MapBuild();  // stops the read and waits for its thread
  MapBuild(const MapBuild&) = delete;
  MapBuild& operator=(const MapBuild&) = delete;

  void Stop() { stop_.store(true); }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

enum class MapState : std::uint8_t { Empty, Building, Stopped, Failed, Shown };

class TreeMapView final : public QWidget {
 public:
  explicit TreeMapView(const RegionalSettings& regional, QWidget* parent = nullptr);
  ~TreeMapView() override;

  // Reads the open snapshot `file` (which the view then owns) in place of
  // the map shown; the map shows its whole drive, weighed by `weights`
  // where given (or failed with `noWeights` when they have none for it).
  void Build(std::FILE* file, const std::string& path, MapWeights weights = {}, std::string noWeights = {});
  // Shows `map` at once, as a read would have made it.
  void Show(std::shared_ptr<const TreeMap> map);
  // Stops a read under way; the view then says so.
  void Stop();
  // Shows a failure in place of a map.
  void Fail(const std::string& why);

  MapState State() const { return state_; }
  // What the view says of its state: the read's progress, why there is no map.
  QString StatusText() const { return status_; }
  const TreeMap* Map() const { return map_.get(); }
  std::shared_ptr<const TreeMap> SharedMap() const { return map_; }
  const MapLayout& Layout();

  // Growth colours need the period's changes, which must outlive the view's use of them.
  void SetColouring(MapColouring how, std::shared_ptr<const MapChanges> changes = {});
  MapColouring Colouring() const { return colouring_; }

  // The folder chosen, outlined ("c:\a\"); empty for none. Choosing a
  // folder the map does not hold outlines the nearest one above it.
  void SelectFolder(std::string_view folder);
  std::string SelectedFolder() const;
  // The folder shown ("c:\" when the whole drive is).
  std::string ShownFolder() const;
  void ShowFolder(std::string_view folder);
  // The folder below the one shown that holds the point; false when none does.
  bool ZoomIn(QPoint at);
  // One folder up; false when the whole drive is shown.
  bool ZoomOut();

  // The tooltip at a point: the file's or folder's path and its size.
  QString TipAt(QPoint at);
  // The tile under a point; -1 for none.
  int TileAt(QPoint at);

  // Told when a folder is chosen with a click (and the folder), when the
  // right button asks to open one, and when the state or the folder shown changes.
  std::function<void(const std::string&)> onFolderClicked;
  std::function<void(const std::string&)> onOpenFolder;
  std::function<void()> onChanged;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Built(std::shared_ptr<TreeMap> map, const std::shared_ptr<DrawnMap>& drawn, TreeRead read,
             const std::string& failure, const std::string& path);
  void SetState(MapState state, QString status);
  void Invalidate();  // the layout and the picture are made anew when next painted
  void Render();
  std::uint32_t FolderAt(QPoint at);
  // Chooses the folder at a point as a click does; false where there is none.
  bool ChooseFolderAt(QPoint at);
  void Changed();

  const RegionalSettings& regional_;
  std::unique_ptr<MapBuild> build_;
  std::uint64_t generation_ = 0;  // of the read under way
  std::shared_ptr<const TreeMap> map_;
  MapState state_ = MapState::Empty;
  QString status_;
  MapColouring colouring_ = MapColouring::ByFolder;
  std::shared_ptr<const MapChanges> changes_;
  std::uint32_t shown_ = 0;
  std::uint32_t selected_ = TreeMap::kNone;
  std::string selectedText_;  // chosen before the map was there too
  DrawnMap drawn_;
  bool stale_ = true;
};

}  // namespace quarro
