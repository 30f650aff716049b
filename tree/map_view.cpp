/*
 * Shows the map as a widget and has it read in the background. Build starts a MapBuild, whose
 * thread reads the snapshot, weighs it where asked, paints a first picture and posts the result to
 * the window's thread, where Built takes it over. A generation number tells the current result
 * from one overtaken by a later Build or Stop. From then on drawn_ is a cache: changes mark it
 * stale, and Render makes it anew when a paint or a lookup of a point next needs it.
 */
#include "tree/map_view.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <chrono>

#include "platform/api/error.h"
#include "tree/map_painter.h"

namespace quarro {
namespace {

QString Text(std::string_view s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

// The read's side of the thread: its progress handed on a few times a
// second, not at every pause, and the stop tested at every pause.
class BuildHost final : public TreeReadHost {
 public:
  // Both references must outlive the host; it is a local of the build's thread function, which
  // holds the callback itself.
  BuildHost(const std::atomic<bool>& stop, const MapBuild::Progress& progress) : stop_(stop), progress_(progress) {}
  void SetStatus(std::string_view text) override {
    const auto now = std::chrono::steady_clock::now();
    // Text that comes within 100 ms of the last one passed on is dropped, not kept for later, so
    // the final status of a read may never be told.
    if (now - told_ < std::chrono::milliseconds(100)) return;
    told_ = now;
    progress_(std::string(text));
  }
  // The read is not on the window's thread, so that thread's events run without help from here.
  void LetEventsRun() override {}
  bool CancelRequested() const override { return stop_.load(); }

 private:
  const std::atomic<bool>& stop_;
  const MapBuild::Progress& progress_;
  std::chrono::steady_clock::time_point told_{};
};

}  // namespace

DrawnMap DrawMapFor(const TreeMap& map, std::uint32_t top, QSize size, qreal ratio, const QColor& background,
                    MapColouring colouring, const MapChanges* changes) {
  DrawnMap drawn;
  drawn.top = top;
  drawn.size = size;
  drawn.ratio = ratio;
  drawn.colouring = colouring;
  drawn.changes = changes;
  drawn.colours = std::make_unique<MapColours>(map, colouring, changes);
  const QFont font = MapFont();
  const MapStyle style = PaintStyle(font);
  drawn.layout = MapLayout(map, top,
                           MapRect{0, 0, static_cast<double>(size.width()), static_cast<double>(size.height())}, style);
  // The layout is in the view's units, the picture in device pixels: a view of 400 by 300 at a
  // ratio of 1.5 gets 600 by 450. The ratio is set before the painter starts, which then scales
  // the one to the other.
  drawn.picture = QImage(size * ratio, QImage::Format_RGB32);
  drawn.picture.setDevicePixelRatio(ratio);
  drawn.picture.fill(background);
  QPainter painter(&drawn.picture);
  PaintMap(painter, map, drawn.layout, *drawn.colours, style, font);
  return drawn;
}

MapBuild::MapBuild(std::FILE* snapshot, std::string path, Progress progress, Draw draw, Done done, MapWeights weights,
                   std::string noWeights) {
  // Started in the body, when stop_ is already initialised. The thread uses `this` and calls the
  // callbacks itself, so whatever they touch must last until it has ended.
  thread_ = std::thread([this, snapshot, path = std::move(path), progress = std::move(progress), draw = std::move(draw),
                         done = std::move(done), weights = std::move(weights), noWeights = std::move(noWeights)] {
    auto map = std::make_unique<TreeMap>();
    std::unique_ptr<DrawnMap> drawn;
    TreeRead read;
    std::string failure;
    try {
      {
        TextReader reader(snapshot, path);
        // Asked for before the read begins, since the weights are looked up by the fingerprint of
        // what was read.
        if (weights) reader.TakeFingerprint();
        BuildHost host(stop_, progress);
        read = LoadMap(reader, host, *map);
        // The figures must be of this snapshot, read whole.
        if (weights && read.end == TreeReadEnd::Finished && !stop_.load()) {
          const std::unique_ptr<FolderTotals> totals = weights(*reader.Fingerprint());
          if (totals == nullptr) throw SystemError(std::errc::no_such_file_or_directory, noWeights);
          map->Weigh(totals.get());
        }
      }
      // The first picture too, so that the window's thread only shows it.
      if (read.end != TreeReadEnd::Cancelled && !stop_.load()) drawn = std::make_unique<DrawnMap>(draw(*map));
    } catch (const SystemError& e) {
      failure = e.Description();
    } catch (const std::exception& e) {
      // Memory the map could not have, above all.
      failure = "The map of " + path + " cannot be made: " + e.what();
    }
    // A cancelled or failed build hands on no map. Built tells the two apart by the failure text,
    // which is empty for a stop.
    if (read.end == TreeReadEnd::Cancelled || !failure.empty()) map.reset();
    done(std::move(map), std::move(drawn), read, std::move(failure));
  });
}

MapBuild::~MapBuild() {
  // The stop comes first, or the join would wait for the whole read. The join cannot be left out:
  // destroying a std::thread that is still joinable ends the program.
  Stop();
  thread_.join();
}

TreeMapView::TreeMapView(const RegionalSettings& regional, QWidget* parent) : QWidget(parent), regional_(regional) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  setMinimumSize(120, 80);
  // Qt no longer clears the widget before a paint, so paintEvent must cover all of it, with the
  // picture or with a plain fill.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TreeMapView::~TreeMapView() {
  // The read's thread ends before anything it tells of goes.
  build_.reset();
}

void TreeMapView::Changed() {
  if (onChanged) onChanged();
}

void TreeMapView::SetState(MapState state, QString status) {
  state_ = state;
  status_ = std::move(status);
  update();
  Changed();
}

void TreeMapView::Build(std::FILE* file, const std::string& path, MapWeights weights, std::string noWeights) {
  // Waits for the thread of an earlier build, which ends once its read comes to a pause and sees
  // the stop. The picture then goes before the map, as its colours were made from that map.
  build_.reset();
  drawn_ = DrawnMap{};
  map_.reset();
  Invalidate();
  SetState(MapState::Building, Text(MapProgressText(0)));
  // The thread's news comes to this window's thread as events; news of a
  // build that was stopped or replaced is let go.
  auto progress = [this](std::string text) {
    QMetaObject::invokeMethod(
        this,
        [this, text = std::move(text)] {
          if (state_ == MapState::Building) SetState(MapState::Building, Text(text));
        },
        Qt::QueuedConnection);
  };
  // Copied into `done`, so a result carries the number of its own build: when Stop or another
  // Build has moved generation_ from 3 to 4, the result marked 3 is dropped on arrival.
  const std::uint64_t generation = ++generation_;
  // The picture for the view as it is now; one that no longer fits when the
  // map comes is painted anew.
  auto draw = [size = size(), ratio = devicePixelRatioF(), background = palette().color(QPalette::Window),
               colouring = colouring_, changes = changes_](const TreeMap& map) {
    // Works on values copied in the window's thread, as a widget must not be asked from another
    // one. The captured shared pointer keeps the changes alive until the picture is done.
    return DrawMapFor(map, map.Root(), size, ratio, background, colouring, changes.get());
  };
  auto done = [this, generation, path](std::unique_ptr<TreeMap> map, std::unique_ptr<DrawnMap> drawn, TreeRead read,
                                       std::string failure) {
    // Shared pointers keep the queued call copyable; with unique ones inside it could only be
    // moved.
    std::shared_ptr<TreeMap> carried(std::move(map));
    std::shared_ptr<DrawnMap> picture(std::move(drawn));
    QMetaObject::invokeMethod(
        this,
        [this, generation, carried, picture, read, failure = std::move(failure), path] {
          if (generation != generation_) return;
          // The thread has already posted its result, so this wait is short.
          build_.reset();
          Built(carried, picture, read, failure, path);
        },
        Qt::QueuedConnection);
  };
  build_ = std::make_unique<MapBuild>(file, path, std::move(progress), std::move(draw), std::move(done),
                                      std::move(weights), std::move(noWeights));
}

void TreeMapView::Built(std::shared_ptr<TreeMap> map, const std::shared_ptr<DrawnMap>& drawn, TreeRead read,
                        const std::string& failure, const std::string& path) {
  // Tested before the missing map, since a failed build has no map either and would pass for a
  // stopped one.
  if (!failure.empty()) {
    SetState(MapState::Failed, Text(failure));
    return;
  }
  if (map == nullptr) {
    SetState(MapState::Stopped, QStringLiteral("The map was stopped before it was whole."));
    return;
  }
  Show(std::move(map));
  if (drawn != nullptr) {
    // Show has just emptied drawn_ and marked it stale, so the picture can only be put in after
    // it.
    drawn_ = std::move(*drawn);
    stale_ = false;  // Render paints anew should it no longer fit
  }
  if (read.end == TreeReadEnd::Damaged) {
    // Set after Show, which clears the status. With 41 records read, the text names record 42.
    status_ = Text("Record " + std::to_string(read.records + 1) + " of " + path +
                   " is damaged; the map shows the files before it.");
    Changed();
  }
}

void TreeMapView::Show(std::shared_ptr<const TreeMap> map) {
  drawn_ = DrawnMap{};  // its colours know the map before
  map_ = std::move(map);
  shown_ = map_->Root();
  // Folder numbers belong to one map, so the choice is kept as text and looked up again in each
  // new one.
  selected_ = selectedText_.empty() ? TreeMap::kNone : map_->NearestFolder(selectedText_);
  Invalidate();
  SetState(MapState::Shown, QString());
}

void TreeMapView::Stop() {
  if (state_ != MapState::Building) return;
  // Only asks the thread to stop and does not wait for it, so the window goes on answering. The
  // MapBuild itself stays until the next Build, Fail or the view's end.
  if (build_) build_->Stop();
  ++generation_;  // its end, when it comes, is let go
  SetState(MapState::Stopped, QStringLiteral("The map was stopped before it was whole."));
}

void TreeMapView::Fail(const std::string& why) {
  build_.reset();
  drawn_ = DrawnMap{};
  map_.reset();
  SetState(MapState::Failed, Text(why));
}

void TreeMapView::SetColouring(MapColouring how, std::shared_ptr<const MapChanges> changes) {
  colouring_ = how;
  changes_ = std::move(changes);
  // The drawn colours may still refer to the changes just let go; the stale mark has Render
  // replace them before they are used again.
  Invalidate();
}

void TreeMapView::Invalidate() {
  stale_ = true;
  update();
}

const MapLayout& TreeMapView::Layout() {
  Render();
  return drawn_.layout;
}

void TreeMapView::Render() {
  if (!map_) return;
  // Fits notices a new size, ratio, colouring or folder by itself. The stale mark is for what it
  // cannot see, such as another map whose root has the same number.
  if (!stale_ && drawn_.Fits(shown_, size(), devicePixelRatioF(), colouring_, changes_.get())) return;
  drawn_ = DrawMapFor(*map_, shown_, size(), devicePixelRatioF(), palette().color(QPalette::Window), colouring_,
                      changes_.get());
  stale_ = false;
}

void TreeMapView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  if (!map_) {
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, status_);
  } else {
    Render();
    painter.drawImage(0, 0, drawn_.picture);
    const int tile = selected_ == TreeMap::kNone ? -1 : drawn_.layout.FolderTile(*map_, selected_);
    if (tile >= 0) {
      const MapTile& t = drawn_.layout.Tiles()[static_cast<std::size_t>(tile)];
      const QRectF r(t.x, t.y, t.w, t.h);
      // Black and yellow, seen on any colour.
      painter.setPen(QPen(Qt::black, 4));
      painter.drawRect(r.adjusted(1.5, 1.5, -1.5, -1.5));
      // Same rectangle, thinner pen: the yellow is 2 wide over a black of 4, which leaves 1 of
      // black on either side.
      painter.setPen(QPen(QColor(255, 221, 0), 2));
      painter.drawRect(r.adjusted(1.5, 1.5, -1.5, -1.5));
    }
  }
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TreeMapView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Invalidate();
}

int TreeMapView::TileAt(QPoint at) {
  if (!map_) return -1;
  // Brings the layout up to date first, so the point is tested against what the view shows at its
  // present size. The half added takes the middle of the pixel: 10 is looked up at 10.5.
  Render();
  return drawn_.layout.Hit(at.x() + 0.5, at.y() + 0.5);
}

std::uint32_t TreeMapView::FolderAt(QPoint at) {
  const int tile = TileAt(at);
  return tile < 0 ? TreeMap::kNone : drawn_.layout.Tiles()[static_cast<std::size_t>(tile)].folder;
}

QString TreeMapView::TipAt(QPoint at) {
  const int tile = TileAt(at);
  if (tile < 0) return {};
  return Text(TileText(*map_, drawn_.layout.Tiles()[static_cast<std::size_t>(tile)], regional_.Numbers()));
}

void TreeMapView::SelectFolder(std::string_view folder) {
  selectedText_ = folder;
  selected_ = !map_ || folder.empty() ? TreeMap::kNone : map_->NearestFolder(folder);
  update();
}

std::string TreeMapView::SelectedFolder() const {
  return map_ && selected_ != TreeMap::kNone ? map_->FolderText(selected_) : std::string();
}

std::string TreeMapView::ShownFolder() const { return map_ ? map_->FolderText(shown_) : std::string(); }

void TreeMapView::ShowFolder(std::string_view folder) {
  if (!map_) return;
  const std::uint32_t shown = map_->NearestFolder(folder);
  // Also the case when the nearest folder held by the map is the one shown: no repaint, and
  // onChanged is not called.
  if (shown == shown_) return;
  shown_ = shown;
  Invalidate();
  Changed();
}

bool TreeMapView::ZoomIn(QPoint at) {
  const std::uint32_t folder = FolderAt(at);
  if (folder == TreeMap::kNone) return false;
  const std::vector<std::uint32_t> path = map_->PathTo(folder);
  const auto here = std::find(path.begin(), path.end(), shown_);
  // The path runs from the root down to the folder under the point, and the step after shown_ is
  // taken: with "c:\" shown and the point in "c:\a\b\", that is "c:\a\". There is no step when
  // shown_ is not on the path or is its last folder.
  if (here == path.end() || here + 1 == path.end()) return false;
  ShowFolder(map_->FolderText(*(here + 1)));
  return true;
}

bool TreeMapView::ZoomOut() {
  if (!map_ || shown_ == map_->Root()) return false;
  ShowFolder(map_->FolderText(map_->FolderAt(shown_).parent));
  return true;
}

bool TreeMapView::ChooseFolderAt(QPoint at) {
  const std::uint32_t folder = FolderAt(at);
  if (folder == TreeMap::kNone) return false;
  selected_ = folder;
  selectedText_ = map_->FolderText(folder);
  update();
  // Called last, so a handler that asks for SelectedFolder gets the new choice.
  if (onFolderClicked) onFolderClicked(selectedText_);
  return true;
}

void TreeMapView::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) ChooseFolderAt(event->position().toPoint());
}

void TreeMapView::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // The order of the tests matters: the folder is chosen, and onFolderClicked told, even when
  // onOpenFolder is not set.
  if (event->button() == Qt::RightButton && ChooseFolderAt(event->position().toPoint()) && onOpenFolder) {
    onOpenFolder(selectedText_);
  }
}

void TreeMapView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The base's handler is not called, as it would pass the event to mousePressEvent and choose the
  // folder a second time.
  if (event->button() == Qt::LeftButton) ZoomIn(event->position().toPoint());
}

void TreeMapView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    // The key is used up even at the root, where ZoomOut does nothing.
    case Qt::Key_Backspace: ZoomOut(); return;
    case Qt::Key_Escape:
      // A read under way stops; a folder shown goes back to the whole drive;
      // else the window has the key.
      if (state_ == MapState::Building) {
        Stop();
        return;
      }
      if (map_ && shown_ != map_->Root()) {
        ShowFolder(map_->FolderText(map_->Root()));
        return;
      }
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Into the chosen folder, one level at a time.
      if (map_ && selected_ != TreeMap::kNone) {
        const std::vector<std::uint32_t> path = map_->PathTo(selected_);
        const auto here = std::find(path.begin(), path.end(), shown_);
        // With a folder chosen the key ends here, even when that folder is already shown or lies
        // outside the one shown.
        if (here != path.end() && here + 1 != path.end()) ShowFolder(map_->FolderText(*(here + 1)));
        return;
      }
      break;
    default: break;
  }
  QWidget::keyPressEvent(event);
}

bool TreeMapView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = TipAt(help->pos());
    if (tip.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
  }
  return QWidget::event(event);
}

}  // namespace quarro
