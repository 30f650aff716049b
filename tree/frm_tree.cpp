#include "tree/frm_tree.h"

#include <QFile>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QToolTip>
#include <QTreeView>

#include "tree/folder_path.h"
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
      tree_(new QTreeView(this)),
      model_(new FolderTreeModel(this)) {
  setObjectName("frmTree");
  setWindowTitle("Quarro's Directory Space Tree");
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
  tree_->move(ToPixels(kTreeLeftTwips, logicalDpiX()), ToPixels(kTreeTopTwips, logicalDpiY()));
  tree_->viewport()->installEventFilter(this);
  tree_->installEventFilter(this);
  connect(tree_, &QTreeView::clicked, this, [this](const QModelIndex& index) { NodeClick(index); });
  // A node's picture follows its expanded state.
  connect(tree_, &QTreeView::expanded, model_,
          [this](const QModelIndex& index) { model_->SetShownExpanded(index, true); });
  connect(tree_, &QTreeView::collapsed, model_,
          [this](const QModelIndex& index) { model_->SetShownExpanded(index, false); });
}

FrmTree::~FrmTree() = default;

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
  tree_->resize(ToPixels(tree.width, logicalDpiX()), ToPixels(tree.height, logicalDpiY()));
}

void FrmTree::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int dx = logicalDpiX();
  const int dy = logicalDpiY();
  const QSize outer = event->size() + (frameGeometry().size() - geometry().size());
  const TwipSize before{ToTwips(tree_->width(), dx), ToTwips(tree_->height(), dy)};
  const TwipSize after = TreeSizeAfterResize({ToTwips(outer.width(), dx), ToTwips(outer.height(), dy)}, before);
  // A dimension the rule leaves alone keeps its pixels exactly.
  tree_->resize(after.width == before.width ? tree_->width() : ToPixels(after.width, dx),
                after.height == before.height ? tree_->height() : ToPixels(after.height, dy));
}

QIcon FrmTree::Picture(NodePicture picture) const {
  return picture == NodePicture::None ? QIcon() : iml1_[static_cast<std::size_t>(picture) - 1];
}

void FrmTree::FillTree(FolderTree tree) {
  model_->Show(std::move(tree), request_.services.regional.Numbers());
  const std::size_t count = model_->Tree().Count();
  // The view keeps the expanded state of the nodes that have children; the
  // others keep the state the build gave them.
  for (std::size_t n = 1; n <= count; ++n) {
    const int number = static_cast<int>(n);
    if (model_->IsShownExpanded(number) && model_->HasChildren(number)) {
      tree_->setExpanded(model_->IndexOf(number), true);
    }
  }
  for (std::size_t n = 1; n <= count; ++n) {
    const int number = static_cast<int>(n);
    if (model_->Tree().Node(number).selected) tree_->setCurrentIndex(model_->IndexOf(number));
  }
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
  const LaunchResult launched = launcher_.OpenFolder(NativeFolderPath(request_.drive.root, selPath_));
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
