#include "tree/frm_tree.h"

#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/api/error.h"
#include "tree/folder_path.h"
#include "tree/map_disk.h"
#include "tree/tree_geometry.h"

namespace quarro {
namespace {

int ToPixels(int twips, int dpi) { return Twips(dpi).Px(twips); }
int ToTwips(int pixels, int dpi) { return Twips(dpi).FromPx(pixels); }

QString Text(const std::string& bytes) {
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString PicturePath(const std::string& folder, const char* file) {
  QString path = QFile::decodeName(folder.c_str());
  if (!path.isEmpty() && !path.endsWith('/') && !path.endsWith('\\')) path += '/';
  return path + QLatin1String(file);
}

}  // namespace

FrmTree::FrmTree(QWidget* owner, TreeWindowRequest request, ProgramLauncher& launcher, Dialogs& dialogs)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint),
      request_(std::move(request)),
      launcher_(launcher),
      dialogs_(dialogs),
      split_(new QSplitter(Qt::Horizontal, this)),
      largestFirst_(new QCheckBox(QStringLiteral("&Largest First"))),
      tree_(new QTreeView),
      model_(new FolderTreeModel(this)),
      mapStatus_(new QLabel),
      mapOnDisk_(new QCheckBox(QStringLiteral("Size on &Disk"))),
      mapRun_(new QPushButton),
      map_(new TreeMapView(request_.services.regional)) {
  setObjectName("frmTree");
  setWindowTitle("Quarro's Directory Space Tree");
  BuildPanes();
  tree_->setObjectName("TreeView1");
  tree_->setToolTip("Right-Click on Any Folder To Explore It's Files");
  tree_->setHeaderHidden(true);
  // Every row holds one picture and one line of the same font: the view
  // measures one row for all, not each of a whole disk's folders.
  tree_->setUniformRowHeights(true);
  tree_->setModel(model_);
  // The size figures are padded with blanks in front: in a font whose digits
  // and blank are all as wide, they line up.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSizeF(tree_->font().pointSizeF());
  tree_->setFont(fixed);
  split_->move(ToPixels(kTreeLeftTwips, logicalDpiX()), ToPixels(kTreeTopTwips, logicalDpiY()));
  tree_->viewport()->installEventFilter(this);
  tree_->installEventFilter(this);
  connect(tree_, &QTreeView::clicked, this, [this](const QModelIndex& index) { NodeClick(index); });
  // The folder chosen in the tree, by a click or the keys, is outlined in the map.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
    if (fromMap_) return;
    const TreeNode* node = model_->NodeAt(index);
    const FolderEntry* folder = node == nullptr ? nullptr : model_->Tree().EntryOf(*node);
    map_->SelectFolder(folder == nullptr ? std::string_view() : std::string_view(folder->path));
  });
  // A node's picture follows its expanded state.
  connect(tree_, &QTreeView::expanded, model_,
          [this](const QModelIndex& index) { model_->SetShownExpanded(index, true); });
  connect(tree_, &QTreeView::collapsed, model_,
          [this](const QModelIndex& index) { model_->SetShownExpanded(index, false); });
}

FrmTree::~FrmTree() = default;

void FrmTree::BuildPanes() {
  // The tree with its order on the left; the map with its state on the right.
  split_->setObjectName("TreeSplit");
  split_->setChildrenCollapsible(false);
  auto* treePane = new QWidget;
  auto* treeColumn = new QVBoxLayout(treePane);
  treeColumn->setContentsMargins(0, 0, 0, 0);
  largestFirst_->setObjectName("chkLargestFirst");
  largestFirst_->setToolTip(QStringLiteral("Shows the folders holding the most first"));
  treeColumn->addWidget(largestFirst_);
  treeColumn->addWidget(tree_, 1);
  auto* mapPane = new QWidget;
  auto* mapColumn = new QVBoxLayout(mapPane);
  mapColumn->setContentsMargins(0, 0, 0, 0);
  auto* mapRow = new QHBoxLayout;
  mapStatus_->setObjectName("lblMapStatus");
  mapStatus_->setTextFormat(Qt::PlainText);
  mapRun_->setObjectName("cmdMap");
  mapRun_->setAutoDefault(false);
  mapOnDisk_->setObjectName("chkMapOnDisk");
  mapOnDisk_->setToolTip(
      QStringLiteral("Sizes the map's folders by the space they take on the disk, as the last run found it"));
  mapRow->addWidget(mapStatus_, 1);
  mapRow->addWidget(mapOnDisk_);
  mapRow->addWidget(mapRun_);
  map_->setObjectName("picMap");
  mapColumn->addLayout(mapRow);
  mapColumn->addWidget(map_, 1);
  split_->addWidget(treePane);
  split_->addWidget(mapPane);
  split_->setStretchFactor(1, 1);  // a larger window widens the map

  connect(largestFirst_, &QCheckBox::toggled, this, [this](bool on) { SetLargestFirst(on); });
  connect(split_, &QSplitter::splitterMoved, this, [this] { splitMoved_ = true; });
  // The other measure is read anew, once the first read is under way.
  connect(mapOnDisk_, &QCheckBox::toggled, this, [this] {
    if (mapStarted_) BuildMap();
  });
  connect(mapRun_, &QPushButton::clicked, this, [this] {
    if (map_->State() == MapState::Building) {
      map_->Stop();
    } else {
      BuildMap();
    }
  });
  map_->onChanged = [this] { ShowMapState(); };
  map_->onFolderClicked = [this](const std::string& folder) { MapFolderClicked(folder); };
  map_->onOpenFolder = [this](const std::string& folder) { OpenFolder(folder); };
  ShowMapState();
}

void FrmTree::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The map is read once the tree is on the screen.
  if (!mapStarted_) {
    mapStarted_ = true;
    ShareSplit();
    QTimer::singleShot(0, this, [this] {
      if (isVisible()) BuildMap();  // not for a window closed at once
    });
  }
}

void FrmTree::hideEvent(QHideEvent* event) {
  // A closed window reads no more.
  map_->Stop();
  QDialog::hideEvent(event);
}

void FrmTree::keyPressEvent(QKeyEvent* event) {
  // Escape stops the map's read wherever the focus is; else it closes the window.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && map_->State() == MapState::Building) {
    map_->Stop();
    return;
  }
  QDialog::keyPressEvent(event);
}

void FrmTree::BuildMap() {
  std::FILE* snapshot = nullptr;
  try {
    snapshot = request_.services.fs.OpenFile(request_.treePath, FileUse::ReadOwn);
  } catch (const SystemError& e) {
    map_->Fail(e.Description());
    return;
  }
  if (!mapOnDisk_->isChecked()) {
    map_->Build(snapshot, request_.treePath);
    return;
  }
  map_->Build(
      snapshot, request_.treePath,
      [&fs = request_.services.fs, path = request_.treePath](const FileFingerprint& read) {
        return ReadMapDiskTotals(fs, path, read);
      },
      NoDiskFiguresText(request_.drive.letter));
}

void FrmTree::ShowMapState() {
  QString status = map_->StatusText();
  switch (map_->State()) {
    case MapState::Building:
      mapRun_->setText(QStringLiteral("Stop"));
      mapRun_->setToolTip(QStringLiteral("Stops drawing the map (Esc)"));
      break;
    case MapState::Shown:
      mapRun_->setText(QStringLiteral("Draw Map"));
      mapRun_->setToolTip(QStringLiteral("Reads the snapshot and draws the map again"));
      if (status.isEmpty()) {
        const std::string shown = map_->ShownFolder();
        status = shown.size() > 3 ? Text(shown) + QStringLiteral(": Backspace goes back up")
                                  : QStringLiteral("Double-click a folder to look inside it");
      }
      break;
    case MapState::Empty:
    case MapState::Stopped:
    case MapState::Failed:
      mapRun_->setText(QStringLiteral("Draw Map"));
      mapRun_->setToolTip(QStringLiteral("Reads the snapshot and draws the map"));
      break;
  }
  mapStatus_->setText(status);
}

TreeLoadResult FrmTree::Load() {
  model_->Clear();
  LoadPictures();
  SizeFromOwner();
  TreeLoadResult result = LoadTree(request_.treePath, request_.services);
  if (result.end == TreeLoadEnd::Built) FillTree(std::move(result.tree));
  result.tree = FolderTree{};
  return result;
}

void FrmTree::ShowModal() {
  setWindowState(windowState() | Qt::WindowMaximized);
  exec();
}

void FrmTree::LoadPictures() {
  for (const TreePicture& picture : kTreePictures) {
    // A picture that is missing or unreadable shows no icon; the tree works without it.
    const QString path = PicturePath(request_.picturePath, picture.file);
    QIcon icon;
    if (QImageReader(path).canRead()) icon = QIcon(path);
    iml1_[static_cast<std::size_t>(picture.picture) - 1] = icon;
  }
  model_->SetPictures(iml1_);
  tree_->setIconSize(QSize(kTreePictureSize, kTreePictureSize));
}

void FrmTree::SizeFromOwner() {
  QWidget* owner = parentWidget();
  if (owner == nullptr) return;
  resize(owner->size());
  // Restored from maximized, the window stands centred over the main window.
  move(owner->geometry().center() - rect().center());
  const QSize outer = owner->frameGeometry().size();
  const TwipSize tree = TreeSizeAtLoad({ToTwips(outer.width(), logicalDpiX()), ToTwips(outer.height(), logicalDpiY())});
  split_->resize(ToPixels(tree.width, logicalDpiX()), ToPixels(tree.height, logicalDpiY()));
}

void FrmTree::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int dx = logicalDpiX();
  const int dy = logicalDpiY();
  const QSize outer = event->size() + (frameGeometry().size() - geometry().size());
  const TwipSize before{ToTwips(split_->width(), dx), ToTwips(split_->height(), dy)};
  const TwipSize after = TreeSizeAfterResize({ToTwips(outer.width(), dx), ToTwips(outer.height(), dy)}, before);
  // A dimension the rule leaves alone keeps its pixels exactly.
  split_->resize(after.width == before.width ? split_->width() : ToPixels(after.width, dx),
                 after.height == before.height ? split_->height() : ToPixels(after.height, dy));
  // Until the user moves the bar, the tree keeps its share of a window
  // that grows (a maximised window grows after it is first shown).
  if (mapStarted_ && !splitMoved_) ShareSplit();
}

void FrmTree::ShareSplit() {
  // Two fifths for the tree, the rest for the map.
  const int across = split_->width();
  split_->setSizes({across * 2 / 5, across - across * 2 / 5});
}

QIcon FrmTree::Picture(NodePicture picture) const {
  return picture == NodePicture::None ? QIcon() : iml1_[static_cast<std::size_t>(picture) - 1];
}

void FrmTree::FillTree(FolderTree tree) {
  finder_.reset();
  model_->Show(std::move(tree), request_.services.regional.Numbers());
  ShowExpandedNodes();
  const std::size_t count = model_->Tree().Count();
  for (std::size_t n = 1; n <= count; ++n) {
    const int number = static_cast<int>(n);
    if (model_->Tree().Node(number).selected) tree_->setCurrentIndex(model_->IndexOf(number));
  }
}

void FrmTree::ShowExpandedNodes() {
  // The view keeps the expanded state of the nodes that have children; the
  // others keep the state the build gave them.
  const std::size_t count = model_->Tree().Count();
  for (std::size_t n = 1; n <= count; ++n) {
    const int number = static_cast<int>(n);
    if (model_->IsShownExpanded(number) && model_->HasChildren(number)) {
      tree_->setExpanded(model_->IndexOf(number), true);
    }
  }
}

void FrmTree::SetLargestFirst(bool largest) {
  const TreeNode* current = model_->NodeAt(tree_->currentIndex());
  const int number = current == nullptr ? 0 : static_cast<int>(current - model_->Tree().nodes.data()) + 1;
  model_->SetLargestFirst(largest);
  ShowExpandedNodes();
  if (number > 0) {
    tree_->setCurrentIndex(model_->IndexOf(number));
    tree_->scrollTo(tree_->currentIndex());
  }
}

void FrmTree::MapFolderClicked(const std::string& folder) {
  // Made at the first click: the load of a whole disk's tree need not wait for it.
  if (!finder_) finder_ = std::make_unique<TreeNodeFinder>(model_->Tree());
  const int number = finder_->NodeFor(folder);
  const QModelIndex index = model_->IndexOf(number);
  if (!index.isValid()) return;
  // The map keeps the folder it was clicked on, which may lie below the node's.
  fromMap_ = true;
  for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) tree_->expand(above);
  tree_->setCurrentIndex(index);
  tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
  fromMap_ = false;
  // As a click on the node: the right button opens its folder.
  NodeClick(index);
}

void FrmTree::NodeClick(const QModelIndex& index) {
  const TreeNode* node = model_->NodeAt(index);
  if (node == nullptr) return;
  // The heading, the instruction line and a drive's root name no folder to open.
  const FolderEntry* folder = model_->Tree().EntryOf(*node);
  selPath_ = folder != nullptr && folder->path.size() > 3 ? folder->path : std::string();
}

void FrmTree::MouseUp(Qt::MouseButton button) {
  if (button != Qt::RightButton) return;
  if (selPath_.size() <= 3) {
    selPath_.clear();
    return;
  }
  OpenFolder(selPath_);
}

void FrmTree::OpenFolder(const std::string& folder) {
  if (folder.size() <= 3) return;
  const LaunchResult launched = launcher_.OpenFolder(NativeFolderPath(request_.drive.root, folder));
  if (!launched.started) dialogs_.Message(launched.problem);
}

bool FrmTree::KeyOpensFolder(const QKeyEvent* key) {
  const bool opens = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Menu ||
                     (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
  if (!opens) return false;
  const QModelIndex current = tree_->currentIndex();
  if (!current.isValid()) return true;
  NodeClick(current);
  MouseUp(Qt::RightButton);
  return true;
}

QString FrmTree::NodeToolTip(const QModelIndex& index) const {
  const TreeNode* node = model_->NodeAt(index);
  const FolderEntry* folder = node == nullptr ? nullptr : model_->Tree().EntryOf(*node);
  if (folder == nullptr || folder->path.size() <= 3) return {};
  const QRect shown = tree_->visualRect(index);
  // The text needs its own width beside the picture and the item's margins.
  const int margin = tree_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree_) + 1;
  const int needed = tree_->fontMetrics().horizontalAdvance(index.data().toString()) + tree_->iconSize().width() +
                     4 * margin;
  if (shown.isValid() && needed <= shown.width()) return {};
  return Text(folder->path);
}

bool FrmTree::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    MouseUp(static_cast<QMouseEvent*>(event)->button());
  }
  if (watched == tree_->viewport() && event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = NodeToolTip(tree_->indexAt(help->pos()));
    if (!tip.isEmpty()) {
      QToolTip::showText(help->globalPos(), tip, tree_->viewport());
      return true;
    }
  }
  if (watched == tree_ && event->type() == QEvent::KeyPress && KeyOpensFolder(static_cast<QKeyEvent*>(event))) {
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace quarro
