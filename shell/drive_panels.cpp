/*
 * Builds the two drive panels and the DriveList wrapper that fills and reads a panel's combo box.
 * Each entry carries its drive letter as item data, and in the scan panel its folder under a
 * second role, which the delegate adds to the text in the open list. The panels take no action
 * themselves: button clicks and key presses end in the same signals, and the owner decides what
 * follows. DriveList::Fill is silent, while Choose and the user's own picks make the scan panel
 * emit chosenDriveChanged.
 */
#include "shell/drive_panels.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "shell/live_display.h"
#include "shell/ui_fonts.h"
#include "shell/ui_parts.h"

namespace quarro {
namespace {

QString Text(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

// The scan's drive list shows each drive's folder beside its text.
class DriveItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // Only the text drawn in the open list is extended; the item keeps its own text, so the closed
  // box shows the drive alone. The view measures its rows through this too, so the folder counts
  // towards the width that DriveList::Fill asks for.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QString folder = index.data(kDriveFolderRole).toString();
    if (!folder.isEmpty()) option->text += QStringLiteral("    ") + folder;
  }
};

// Return continues and Escape cancels anywhere in the panel; an open drop
// list takes them for itself first.
void PanelKeys(QFrame* panel, QToolButton* ok, QToolButton* cancel) {
  // Qt tells the main Return key from the keypad's Enter, so each gets a shortcut of its own.
  for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(QKeySequence(key), panel);
    // The shortcut works only while the focus is in this panel or one of its children, so the two
    // panels can use the same keys without a clash.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, ok, [ok] {
      // The click goes through the button, so the key shows it pressed and leads to the same
      // clicked signal as the mouse.
      if (ok->isEnabled()) ok->animateClick();
    });
  }
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), panel);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(escape, &QShortcut::activated, cancel, [cancel] {
    if (cancel->isEnabled()) cancel->animateClick();
  });
}

}  // namespace

void DriveList::Fill(const std::vector<Drive>& drives, std::optional<char> chosen, std::optional<char> fallback,
                     bool showFolders) {
  // Clearing and adding entries would emit currentIndexChanged for passing states. No signal comes
  // out of Fill at all, so a caller that shows something about the chosen drive must refresh it
  // afterwards.
  const QSignalBlocker block(&box_);
  box_.clear();
  for (const Drive& d : drives) {
    // The letter goes under the combo box's default data role, where findData and currentData look
    // for it; the folder has the next role, so neither overwrites the other.
    box_.addItem(Text(d.text), QChar(d.letter));
    if (showFolders) box_.setItemData(box_.count() - 1, Text(d.root), kDriveFolderRole);
  }
  // findData gives -1 for a letter that is not there. If e was chosen and is gone, the fallback
  // letter is tried, then the first entry; an empty list ends with index -1, nothing chosen.
  int index = chosen ? box_.findData(QChar(*chosen)) : -1;
  if (index < 0 && fallback) index = box_.findData(QChar(*fallback));
  box_.setCurrentIndex(index >= 0 ? index : (box_.count() > 0 ? 0 : -1));
  // The open list is wide enough for the longest folder.
  if (showFolders) box_.view()->setMinimumWidth(box_.view()->sizeHintForColumn(0) + 24);
}

std::optional<char> DriveList::Chosen() const {
  // With nothing chosen the data is an invalid variant, which turns into an empty string and so
  // into no letter.
  const QString letter = box_.currentData().toString();
  if (letter.isEmpty()) return std::nullopt;
  return letter.at(0).toLatin1();
}

// Unlike Fill this does not block signals: moving to another entry emits currentIndexChanged,
// choosing the current one emits nothing. A letter not in the list leaves the choice alone.
void DriveList::Choose(char letter) {
  const int index = box_.findData(QChar(letter));
  if (index >= 0) box_.setCurrentIndex(index);
}

// drives_ holds a reference to the combo box, so list_ must be initialized first; that order comes
// from the declarations in the class, not from this list.
ScanDrivePanel::ScanDrivePanel(const Twips& twips, QWidget* parent)
    : QFrame(parent), list_(new QComboBox(this)), drives_(*list_) {
  MakeRaisedPanel(*this, "DrvSelBox");

  QLabel* caption = PanelCaption(this, "Label1", "Please Select a Drive to Update / Search",
                                 UiFont(kSansSerifFamilies, 13.5, false));
  list_->setObjectName("Drive1");
  // The combo box does not take ownership of a delegate set on it, so the delegate is given the
  // list as its parent and is deleted with it.
  list_->setItemDelegate(new DriveItemDelegate(list_));
  list_->setMinimumWidth(twips.Px(2775));
  QToolButton* ok = PanelButton(this, "OkSelBut", QStringLiteral("Continue With Search"),
                                QStringLiteral(":/form/ok.bmp"), 24);
  QToolButton* cancel = PanelButton(this, "CxlSelBut", QStringLiteral("No Drive Be Selected / Cancel Search"),
                                    QStringLiteral(":/form/cancel.bmp"), 24);
  for (QToolButton* b : {ok, cancel}) b->setMinimumSize(twips.Px(855), twips.Px(495));
  folder_ = new ElidingLabel(this);
  folder_->setObjectName("DriveFolder");
  QToolButton* add = TextButton(this, "AddDriveBut", "Add Folder as Drive\u2026",
                                "Offers a folder of your choice as a drive of its own, in every drive list");
  add->setMinimumHeight(twips.Px(420));
  removeButton_ = TextButton(this, "RemoveDriveBut", "Remove",
                             "Takes the chosen folder drive off the drive list; its files are not touched");
  removeButton_->setMinimumHeight(twips.Px(420));
  exclusionsButton_ = TextButton(this, "ExclusionsBut", "Exclusions\u2026",
                                 "What runs of the chosen drive leave out: caches, build folders, package trees");
  exclusionsButton_->setMinimumHeight(twips.Px(420));

  auto* grid = new QGridLayout(this);
  // Sizes are given in twips, 1440 to the inch, and turned into pixels by `twips`; 360 is a
  // quarter of an inch.
  grid->setContentsMargins(twips.Px(360), twips.Px(120), twips.Px(360), twips.Px(195));
  grid->setHorizontalSpacing(twips.Px(225));
  grid->addWidget(caption, 0, 0, 1, 2);
  grid->addWidget(list_, 1, 0, Qt::AlignTop);
  grid->addWidget(ok, 1, 1);
  grid->addWidget(folder_, 2, 0, Qt::AlignTop);
  grid->addWidget(cancel, 2, 1);
  auto* mapRow = new QHBoxLayout;
  mapRow->addWidget(add);
  mapRow->addWidget(removeButton_);
  mapRow->addStretch(1);
  grid->addLayout(mapRow, 3, 0);
  grid->addWidget(exclusionsButton_, 3, 1);
  // The left column, with the list and the folder, takes the extra width when the panel is
  // widened; the buttons on the right keep theirs.
  grid->setColumnStretch(0, 1);
  PanelKeys(this, ok, cancel);

  // Signals are connected straight to signals; the arguments of clicked and currentIndexChanged
  // are dropped, as the panel's signals take none.
  connect(ok, &QToolButton::clicked, this, &ScanDrivePanel::continued);
  connect(cancel, &QToolButton::clicked, this, &ScanDrivePanel::cancelled);
  connect(add, &QToolButton::clicked, this, &ScanDrivePanel::addFolderAsked);
  connect(removeButton_, &QToolButton::clicked, this, &ScanDrivePanel::removeAsked);
  connect(exclusionsButton_, &QToolButton::clicked, this, &ScanDrivePanel::exclusionsAsked);
  connect(list_, &QComboBox::currentIndexChanged, this, &ScanDrivePanel::chosenDriveChanged);
}

void ScanDrivePanel::ShowFolder(const QString& folder, bool removable) {
  folder_->SetFullText(folder);
  removeButton_->setEnabled(removable);
}

void ScanDrivePanel::SetExclusionsEnabled(bool enabled) { exclusionsButton_->setEnabled(enabled); }

// This panel has no signal for a changed choice; the chosen drive is there to be read through
// Drives() when `continued` comes.
TreeDrivePanel::TreeDrivePanel(const Twips& twips, QWidget* parent)
    : QFrame(parent), list_(new QComboBox(this)), drives_(*list_) {
  MakeRaisedPanel(*this, "picTreeSel");

  QLabel* caption = PanelCaption(this, "Label2", "Select Drive to View it's Contents",
                                 UiFont(kArialFamilies, 12, true));
  list_->setObjectName("drvTree");
  list_->setMinimumWidth(twips.Px(2895));
  QToolButton* ok = PanelButton(this, "butTreeOK", QStringLiteral("Continue"), QStringLiteral(":/form/tree_ok.bmp"),
                                28);
  ok->setMinimumSize(twips.Px(1335), twips.Px(615));
  QToolButton* cancel = PanelButton(this, "butTreeCxl", QStringLiteral("Nevermind"),
                                    QStringLiteral(":/form/tree_cxl.bmp"), 28);
  cancel->setMinimumSize(twips.Px(1215), twips.Px(615));

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(twips.Px(480), twips.Px(120), twips.Px(480), twips.Px(240));
  grid->setVerticalSpacing(twips.Px(120));
  grid->addWidget(caption, 0, 0, 1, 3);
  grid->addWidget(list_, 1, 0, 1, 3);
  grid->addWidget(ok, 2, 0);
  grid->addWidget(cancel, 2, 2);
  // The middle column is empty in the button row and takes the spare width, which holds the two
  // buttons at opposite edges.
  grid->setColumnStretch(1, 1);
  PanelKeys(this, ok, cancel);

  connect(ok, &QToolButton::clicked, this, &TreeDrivePanel::continued);
  connect(cancel, &QToolButton::clicked, this, &TreeDrivePanel::cancelled);
}

}  // namespace quarro
