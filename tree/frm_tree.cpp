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
#include <QTreeWidget>

#include "tree/folder_path.h"
#include "tree/tree_geometry.h"

namespace quarro {
namespace {

constexpr int kNodeIndexRole = Qt::UserRole + 1;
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
      tree_(new QTreeWidget(this)) {
  setObjectName("frmTree");
  setWindowTitle("Quarro's Directory Space Tree");
  tree_->setObjectName("TreeView1");
  tree_->setToolTip("Right-Click on Any Folder To Explore It's Files");
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  // The size figures are padded with blanks in front: in a font whose digits
  // and blank are all as wide, they line up.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSizeF(tree_->font().pointSizeF());
  tree_->setFont(fixed);
  tree_->move(ToPixels(kTreeLeftTwips, logicalDpiX()), ToPixels(kTreeTopTwips, logicalDpiY()));
  tree_->viewport()->installEventFilter(this);
  tree_->installEventFilter(this);
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { NodeClick(item); });
  connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { ShowNodePicture(item); });
  connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { ShowNodePicture(item); });
}

FrmTree::~FrmTree() = default;

TreeLoadResult FrmTree::Load() {
  LoadPictures();
  SizeFromOwner();
  tree_->clear();
  items_.clear();
  nodes_.clear();
  TreeLoadResult result = LoadTree(request_.treePath, entries_, request_.services);
  if (result.end == TreeLoadEnd::Built) FillTree(std::move(result.nodes));
  result.nodes.clear();
  return result;
}

void FrmTree::ShowModal() {
  setWindowState(windowState() | Qt::WindowMaximized);
  exec();
}

void FrmTree::LoadPictures() {
  iml1_.clear();
  for (const TreePicture& picture : kTreePictures) {
    // A picture that is missing or unreadable shows no icon; the tree works without it.
    const QString path = PicturePath(request_.picturePath, picture.file);
    QIcon icon;
    if (QImageReader(path).canRead()) icon = QIcon(path);
    iml1_.insert(QLatin1String(picture.key), icon);
  }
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

void FrmTree::FillTree(std::vector<TreeNode> nodes) {
  nodes_ = std::move(nodes);
  items_.reserve(nodes_.size());
  for (const TreeNode& node : nodes_) {
    QTreeWidgetItem* item = node.parent == 0 ? new QTreeWidgetItem(tree_)
                                             : new QTreeWidgetItem(items_[static_cast<std::size_t>(node.parent - 1)]);
    item->setText(0, Text(node.text));
    item->setData(0, kNodeIndexRole, node.index);
    items_.push_back(item);
  }
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    items_[i]->setExpanded(nodes_[i].expanded);
    ShowNodePicture(items_[i]);
  }
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].selected) tree_->setCurrentItem(items_[i]);
  }
}

QTreeWidgetItem* FrmTree::NodeItem(int index) const {
  if (index < 1 || static_cast<std::size_t>(index) > items_.size()) return nullptr;
  return items_[static_cast<std::size_t>(index - 1)];
}

const TreeNode* FrmTree::NodeOf(const QTreeWidgetItem* item) const {
  if (item == nullptr) return nullptr;
  const int index = item->data(0, kNodeIndexRole).toInt();
  if (index < 1 || static_cast<std::size_t>(index) > nodes_.size()) return nullptr;
  return &nodes_[static_cast<std::size_t>(index - 1)];
}

void FrmTree::ShowNodePicture(QTreeWidgetItem* item) {
  const TreeNode* node = NodeOf(item);
  if (node == nullptr) return;
  const std::string& key = item->isExpanded() && !node->expandedImage.empty() ? node->expandedImage : node->image;
  item->setIcon(0, iml1_.value(Text(key)));
}

void FrmTree::NodeClick(QTreeWidgetItem* item) {
  const TreeNode* node = NodeOf(item);
  if (node == nullptr) return;
  selPath_ = node->tag.size() > 3 ? node->tag : std::string();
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
  QTreeWidgetItem* item = tree_->currentItem();
  if (item == nullptr) return true;
  NodeClick(item);
  MouseUp(Qt::RightButton);
  return true;
}

QString FrmTree::NodeToolTip(const QTreeWidgetItem* item) const {
  const TreeNode* node = NodeOf(item);
  if (node == nullptr || node->tag.size() <= 3) return {};
  const QRect shown = tree_->visualItemRect(item);
  // The text needs its own width beside the picture and the item's margins.
  const int margin = tree_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree_) + 1;
  const int needed = tree_->fontMetrics().horizontalAdvance(item->text(0)) + tree_->iconSize().width() + 4 * margin;
  if (shown.isValid() && needed <= shown.width()) return {};
  return Text(node->tag);
}

bool FrmTree::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    MouseUp(static_cast<QMouseEvent*>(event)->button());
  }
  if (watched == tree_->viewport() && event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = NodeToolTip(tree_->itemAt(help->pos()));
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
