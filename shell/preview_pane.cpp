/*
 * Joins the preview list, its find bar and its context menu around one PreviewModel. New lines
 * come through Publish, which widens the rows when lines have arrived. The find text goes to
 * FilterPreview, and the rows that come back become the model's filter until the field is emptied
 * or the bar is closed. Menu actions work on line numbers of the model rather than rows of the
 * view, since the two differ while a filter is on.
 */
#include "shell/preview_pane.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/guarded_application.h"
#include "shell/live_display.h"
#include "shell/preview_model.h"

namespace quarro {
namespace {

// A line that the list's right edge cuts shows whole as its tooltip.
class PreviewLineDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    // rect.left() is negative once the list is scrolled to the right. A text 300 pixels wide ends
    // at 306 with the 6 spare ones, so a viewport of 250 cuts it and the tooltip shows; scrolled
    // by 100 it ends at 206 and needs none.
    const int textEnd = option.rect.left() + view->fontMetrics().horizontalAdvance(text) + 6;
    if (text.isEmpty() || textEnd <= view->viewport()->width()) {
      // Takes away a tooltip still showing for another line.
      QToolTip::hideText();
      return true;
    }
    QToolTip::showText(event->globalPos(), text, view);
    return true;
  }
};

}  // namespace

PreviewPane::PreviewPane(PreviewModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName("PreviewPane");
  list_ = NewPreviewList(&model_, this, "lstPreview");
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The view does not own its delegate; having the list as parent gets it deleted.
  list_->setItemDelegate(new PreviewLineDelegate(list_));
  // The viewport is watched rather than the list because its width leaves out the vertical scroll
  // bar.
  list_->viewport()->installEventFilter(this);
  feed_ = std::make_unique<PreviewFeed>(model_, *list_);

  findBar_ = new QFrame(this);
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
  // Room for the longest count, so the field keeps its width as it changes.
  findCount_->setMinimumWidth(findCount_->fontMetrics().horizontalAdvance(QStringLiteral("9,999,999 matching lines")));
  row->addWidget(findCount_);
  auto* close = new QToolButton(findBar_);
  close->setObjectName("FindClose");
  close->setText(QStringLiteral("\u00D7"));
  close->setToolTip(QStringLiteral("Closes the find bar and shows every line again (Esc)"));
  close->setAutoRaise(true);
  row->addWidget(close);
  findBar_->hide();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(findBar_);
  column->addWidget(list_, 1);

  copyAction_ = new QAction(QStringLiteral("&Copy"), list_);
  copyAction_->setObjectName("PreviewCopy");
  copyAction_->setShortcut(QKeySequence::Copy);
  // Copy answers only while the list itself has the focus, so Ctrl+C in the find field still
  // copies the field's own text. The action must also be added to the list, or the shortcut would
  // have no widget to work on.
  copyAction_->setShortcutContext(Qt::WidgetShortcut);
  list_->addAction(copyAction_);

  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), findBar_);
  // Esc closes the bar only while the focus is inside it, and stays free for other uses elsewhere
  // in the window.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, Guarded(this, &PreviewPane::CloseFindBar));
  connect(close, &QToolButton::clicked, this, Guarded(this, &PreviewPane::CloseFindBar));
  connect(findText_, &QLineEdit::textChanged, this, Guarded(this, &PreviewPane::ApplyFind));
  connect(copyAction_, &QAction::triggered, this, Guarded(this, &PreviewPane::CopySelectedLines));
  connect(list_, &QWidget::customContextMenuRequested, this, Guarded(this, &PreviewPane::ShowMenu));
}

// Defined here because the header only declares PreviewFeed, and unique_ptr needs the complete
// type to delete it.
PreviewPane::~PreviewPane() = default;

void PreviewPane::SetShown(bool shown) {
  // Closing the bar also lifts the filter, so the list has all its lines when it is shown again.
  if (!shown) CloseFindBar();
  list_->setVisible(shown);
  setVisible(shown);
}

// isHidden tells whether the widget itself was hidden; isVisible would also be false while the
// main window is not on screen.
bool PreviewPane::Shown() const { return !list_->isHidden() && !isHidden(); }

void PreviewPane::Publish(bool now) {
  const std::size_t before = model_.PublishedCount();
  feed_->Publish(now);
  // The feed may hold lines back when `now` is false. Measuring the text is worth doing only if
  // the published count has moved.
  if (model_.PublishedCount() != before) FitLineWidth();
}

void PreviewPane::ScrollToLastWhenShown() { feed_->ScrollToLastWhenShown(); }

void PreviewPane::FitLineWidth() {
  const std::string_view longest = model_.LongestLine();
  const QFontMetrics metrics = list_->fontMetrics();
  const int needed = metrics.horizontalAdvance(
                         QString::fromLocal8Bit(longest.data(), static_cast<qsizetype>(longest.size()))) +
                     2 * metrics.averageCharWidth();
  // The present width takes part, so the rows only ever grow: with 420 needed, a viewport of 600
  // and a present width of 100 the result is 600, and it stays 600 if the window is then made
  // narrower.
  const int width = std::max({needed, list_->viewport()->width(), model_.LineSize().width()});
  model_.SetLineSize(QSize(width, metrics.height() + 2));
}

bool PreviewPane::eventFilter(QObject* watched, QEvent* event) {
  // Only a viewport wider than the rows calls for a new width; a narrower one is served by the
  // scroll bar. The event is passed on in either case.
  if (watched == list_->viewport() && event->type() == QEvent::Resize &&
      list_->viewport()->width() > model_.LineSize().width()) {
    FitLineWidth();
  }
  return QWidget::eventFilter(watched, event);
}

void PreviewPane::OpenFindBar() {
  findBar_->show();
  findText_->setFocus();
  findText_->selectAll();
  // The field keeps its text while the bar is closed, and reopening changes nothing in it, so
  // textChanged would not bring the filter back. The bar has to be shown first, as ApplyFind does
  // nothing while it is hidden.
  ApplyFind();
}

void PreviewPane::CloseFindBar() {
  // Without this return, calling it with the bar already closed would pull the focus to the list.
  if (findBar_->isHidden()) return;
  findBar_->hide();
  model_.ShowAllLines();
  if (Shown()) list_->setFocus();
}

bool PreviewPane::FindBarOpen() const { return !findBar_->isHidden(); }

void PreviewPane::ApplyFind() {
  if (findBar_->isHidden()) return;
  // The model holds its text in the local 8-bit encoding and the search compares bytes, so the
  // needle needs the same encoding. It is a named variable because the string_view below points
  // into it.
  const QByteArray needle = findText_->text().toLocal8Bit();
  if (needle.isEmpty()) {
    model_.ShowAllLines();
    findCount_->clear();
    return;
  }
  PreviewFilter found = FilterPreview(model_.Lines(), std::string_view(needle.constData(), needle.size()));
  const std::size_t matches = found.matches;
  model_.ShowOnly(std::move(found.rows));
  // Counts the lines that hold the text, not the rows shown: one matching change line reads as 1
  // although its folder line and the closing lines are shown too.
  findCount_->setText(matches == 0   ? QStringLiteral("No matching lines")
                      : matches == 1 ? QStringLiteral("1 matching line")
                                     : QStringLiteral("%1 matching lines").arg(matches));
}

void PreviewPane::CopySelectedLines() {
  QModelIndexList rows = list_->selectionModel()->selectedIndexes();
  if (rows.isEmpty()) return;
  // The selection model gives no promise of top-to-bottom order, so the rows are sorted to copy as
  // they are seen.
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList texts;
  for (const QModelIndex& row : rows) texts << row.data(Qt::DisplayRole).toString();
  QGuiApplication::clipboard()->setText(texts.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void PreviewPane::ShowMenu(const QPoint& at) {
  const QModelIndex row = list_->indexAt(at);
  // A right click inside a selection keeps it, so several lines can be copied; a click on an
  // unselected line selects that line alone.
  if (row.isValid() && !list_->selectionModel()->isSelected(row)) {
    list_->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect);
  }
  // Past the last line when the click was on no line.
  const std::size_t line = row.isValid() ? model_.LineOfRow(row.row()) : model_.LineCount();
  QMenu menu(this);
  menu.setObjectName("PreviewMenu");
  menu.addAction(copyAction_);
  // The same action serves Ctrl+C, and a disabled action ignores its shortcut. It is therefore
  // greyed only while the menu is up and enabled again after exec; CopySelectedLines itself copes
  // with an empty selection.
  copyAction_->setEnabled(list_->selectionModel()->hasSelection());
  QAction* open = menu.addAction(QStringLiteral("Open Containing &Folder"));
  open->setObjectName("PreviewOpenFolder");
  open->setEnabled(FolderLineOf(model_.Lines(), line).has_value());
  connect(open, &QAction::triggered, this,
          [openFolder = Guarded(this, &PreviewPane::OpenFolderOfLine), line] { openFolder(line); });
  menu.exec(list_->viewport()->mapToGlobal(at));
  copyAction_->setEnabled(true);
}

void PreviewPane::OpenFolderOfLine(std::size_t line) {
  const PreviewLinesView lines = model_.Lines();
  // Looked up again because the menu runs its own event loop, in which the lines may have changed
  // since the click. An index past the end gives nullopt.
  const std::optional<std::size_t> folderLine = FolderLineOf(lines, line);
  if (!folderLine || !openFolder_) return;
  // The opener gets a view into the model's buffer, so it must copy the folder if it needs it
  // after the model changes.
  openFolder_(lines[*folderLine].substr(3));  // "d:\beta\" after "In "
}

}  // namespace quarro
