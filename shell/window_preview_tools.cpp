// The preview list as a tool: Ctrl+F opens a find bar that keeps the lines
// holding its text (with their folders and the closing lines), lines can be
// selected and copied as shown, and a change line's folder can be opened
// from the list's menu.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>
#include <algorithm>

#include "platform/drives.h"
#include "shell/frm_drive_info.h"
#include "shell/guarded_application.h"
#include "shell/preview_model.h"
#include "tree/folder_path.h"

namespace quarro {

void frmDriveInfo::BuildPreviewTools() {
  previewList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  previewList_->setContextMenuPolicy(Qt::CustomContextMenu);

  // A child of the list and in no layout, so the bar lies over the lines and PlaceFindBar must
  // position it by hand.
  findBar_ = new QFrame(previewList_);
  findBar_->setObjectName("FindBar");
  findBar_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  findBar_->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(findBar_);
  row->setContentsMargins(4, 2, 2, 2);
  row->addWidget(new QLabel(QStringLiteral("Find:"), findBar_));
  findText_ = new QLineEdit(findBar_);
  findText_->setObjectName("FindText");
  findText_->setToolTip(QStringLiteral("Shows only the lines that hold this text, with their folders and the totals"));
  row->addWidget(findText_, 1);
  findCount_ = new QLabel(findBar_);
  findCount_->setObjectName("FindCount");
  row->addWidget(findCount_);
  auto* close = new QToolButton(findBar_);
  close->setObjectName("FindClose");
  close->setText(QStringLiteral("\u00D7"));
  close->setToolTip(QStringLiteral("Closes the find bar and shows every line again (Esc)"));
  close->setAutoRaise(true);
  row->addWidget(close);
  findBar_->hide();

  copyAction_ = new QAction(QStringLiteral("&Copy"), previewList_);
  copyAction_->setObjectName("PreviewCopy");
  copyAction_->setShortcut(QKeySequence::Copy);
  // Copy answers only while the list itself has the focus. The find text is a descendant of the
  // list, and with a wider context this shortcut would compete with the text field's own Ctrl+C.
  copyAction_->setShortcutContext(Qt::WidgetShortcut);
  previewList_->addAction(copyAction_);

  auto* find = new QShortcut(QKeySequence::Find, this);
  find->setObjectName("findKey");
  find->setContext(Qt::WindowShortcut);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), findBar_);
  // Esc closes the bar only while the focus is inside it; elsewhere in the window the key keeps
  // its other uses.
  escape->setContext(Qt::WidgetWithChildrenShortcut);

  connect(find, &QShortcut::activated, this, Guarded(this, &frmDriveInfo::OpenFindBar));
  connect(escape, &QShortcut::activated, this, Guarded(this, &frmDriveInfo::CloseFindBar));
  connect(close, &QToolButton::clicked, this, Guarded(this, &frmDriveInfo::CloseFindBar));
  connect(findText_, &QLineEdit::textChanged, this, Guarded(this, &frmDriveInfo::ApplyFind));
  connect(copyAction_, &QAction::triggered, this, Guarded(this, &frmDriveInfo::CopySelectedLines));
  connect(previewList_, &QWidget::customContextMenuRequested, this, Guarded(this, &frmDriveInfo::ShowPreviewMenu));
}

void frmDriveInfo::OpenFindBar() {
  // Only over a finished preview: while a run adds lines the bar stays shut.
  if (mode_ != WindowMode::Preview || workState_.Busy()) return;
  PlaceFindBar();
  findBar_->show();
  findBar_->raise();
  findText_->setFocus();
  findText_->selectAll();
  // The text left from the last search is still in the field and has not changed, so textChanged
  // does not fire and the filter must be applied here. It has to follow show(), since ApplyFind
  // does nothing while the bar is hidden.
  ApplyFind();
}

// Hides the bar and drops the filter but leaves the search text, which OpenFindBar selects and
// applies again. A second call returns at once, so callers need not check whether the bar is open.
void frmDriveInfo::CloseFindBar() {
  if (findBar_->isHidden()) return;
  findBar_->hide();
  preview_->ShowAllLines();
  if (mode_ == WindowMode::Preview) previewList_->setFocus();
}

void frmDriveInfo::PlaceFindBar() {
  // Leaves two pixels free on each side and grows no wider than 360: a list 300 wide gives a bar
  // of 296 at x = 2, one 800 wide gives 360 at x = 438.
  const QSize size(std::min(previewList_->width() - 4, 360), findBar_->sizeHint().height());
  findBar_->setGeometry(previewList_->width() - size.width() - 2, 2, size.width(), size.height());
}

void frmDriveInfo::ApplyFind() {
  if (findBar_->isHidden()) return;
  // The view passed to FilterPreview points into this array, so it must stay alive until that call
  // returns.
  const QByteArray needle = findText_->text().toLocal8Bit();
  if (needle.isEmpty()) {
    preview_->ShowAllLines();
    findCount_->clear();
    return;
  }
  PreviewFilter found = FilterPreview(preview_->Lines(), std::string_view(needle.constData(), needle.size()));
  // The label counts matches, not rows in view, because the folder and closing lines kept around
  // them are shown as well.
  const std::size_t matches = found.matches;
  preview_->ShowOnly(std::move(found.rows));
  findCount_->setText(matches == 0   ? QStringLiteral("No matching lines")
                      : matches == 1 ? QStringLiteral("1 matching line")
                                     : QStringLiteral("%1 matching lines").arg(matches));
}

void frmDriveInfo::CopySelectedLines() {
  QModelIndexList rows = previewList_->selectionModel()->selectedIndexes();
  if (rows.isEmpty()) return;
  // The selection model promises no order, so rows picked as 7, 2, 5 are copied as 2, 5, 7, the
  // order in which they are shown.
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList texts;
  for (const QModelIndex& row : rows) texts << row.data(Qt::DisplayRole).toString();
  QGuiApplication::clipboard()->setText(texts.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void frmDriveInfo::ShowPreviewMenu(const QPoint& at) {
  const QModelIndex row = previewList_->indexAt(at);
  // A right click on an unselected line selects that line alone; on a selected one it leaves the
  // whole selection, so that Copy still takes all of it.
  if (row.isValid() && !previewList_->selectionModel()->isSelected(row)) {
    previewList_->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect);
  }
  // Past the last line when the click was on no line.
  const std::size_t line = row.isValid() ? preview_->LineOfRow(row.row()) : preview_->LineCount();
  QMenu menu(this);
  menu.setObjectName("PreviewMenu");
  menu.addAction(copyAction_);
  copyAction_->setEnabled(previewList_->selectionModel()->hasSelection());
  QAction* open = menu.addAction(QStringLiteral("Open Containing &Folder"));
  open->setObjectName("PreviewOpenFolder");
  // For a click below the last line, the index passed here is the line count, one past the end, so
  // FolderLineOf has to accept that value.
  open->setEnabled(FolderLineOf(preview_->Lines(), line).has_value());
  // The line number is captured by value: it is the index in the full preview, not the row
  // clicked, and the two can differ while a filter is on.
  connect(open, &QAction::triggered, this,
          [openFolder = Guarded(this, &frmDriveInfo::OpenFolderOfLine), line] { openFolder(line); });
  menu.exec(previewList_->viewport()->mapToGlobal(at));
  // The menu shares this action with the Ctrl+C shortcut. Left disabled, it would keep the
  // shortcut dead after a later selection, as nothing here enables it again when the selection
  // changes; with no selection CopySelectedLines simply returns.
  copyAction_->setEnabled(true);
}

// Finds the folder line belonging to `line`, cuts off its first three characters and looks up the
// drive by the first letter of the rest. "In d:\beta\" gives "d:\beta\" and drive d, whose root
// and that path make the native path to open. An unknown drive or a failed launch ends in a
// message.
void frmDriveInfo::OpenFolderOfLine(std::size_t line) {
  const PreviewLinesView lines = preview_->Lines();
  const std::optional<std::size_t> folderLine = FolderLineOf(lines, line);
  if (!folderLine) return;
  const std::string_view folder = lines[*folderLine].substr(3);  // "d:\beta\" after "In "
  const Drive* drive = folder.empty() ? nullptr : FindDrive(services_.drives, folder.front());
  if (drive == nullptr) {
    services_.dialogs->Message("Quarro no longer knows the drive of " + std::string(folder) + ".");
    return;
  }
  const LaunchResult launched = services_.launcher->OpenFolder(NativeFolderPath(drive->root, folder));
  if (!launched.started) services_.dialogs->Message(launched.problem);
}

}  // namespace quarro
