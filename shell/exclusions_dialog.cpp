/*
 * Shows the exclusion patterns of one drive and lets the user add and remove them. The stored list
 * is the only truth: AddPattern and RemoveChosen change it through the exclusion list functions,
 * and Reload then fills the widget from it again. Those functions return an empty string for
 * success or the reason for a refusal, and a SystemError is turned into the same kind of text, so
 * both reach the user through ShowProblem. Each change is written at once, so Close has nothing to
 * save.
 */
#include "shell/exclusions_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

#include "platform/api/error.h"
#include "runs/exclusion_list.h"
#include "shell/run_indicator.h"
#include "shell/ui_fonts.h"
#include "shell/ui_parts.h"

namespace quarro {
namespace {

QString Text(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }
// The reverse of Text: patterns are kept as bytes in the local encoding, and a pattern shown in
// the list has to turn back into the stored bytes for RemoveExclusion.
std::string Bytes(const QString& s) { return s.toLocal8Bit().toStdString(); }

// What a pattern means, a form a line.
constexpr const char* kHint =
    "<p>A pattern is matched against the path below the drive's root, its names joined by /:</p>"
    "<table cellspacing=\"0\" cellpadding=\"1\" style=\"margin-left: 12px\">"
    "<tr><td><b>*.tmp</b>&nbsp;&nbsp;</td><td>any file or folder whose name ends in .tmp, at any depth</td></tr>"
    "<tr><td><b>cache/</b></td><td>folders of that name only</td></tr>"
    "<tr><td><b>/tmp</b></td><td>the root's tmp alone</td></tr>"
    "<tr><td><b>home/*/.cache</b>&nbsp;&nbsp;</td><td>any path that ends so</td></tr>"
    "</table>"
    "<p>* is any characters within a name, ? one, [a-z] one of a class, ** any number of whole names. "
    "A folder left out is not entered at all.</p>";

}  // namespace

ExclusionsDialog::ExclusionsDialog(FileSystem& fs, std::string dataFolder, const Drive& drive, const Twips& twips,
                                   QWidget* owner)
    : QDialog(owner), fs_(fs), dataFolder_(std::move(dataFolder)), drive_(drive) {
  setObjectName("frmExclusions");
  // CustomizeWindowHint turns off the default title bar, so only the title, system menu and close
  // button named here are asked for.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // The first two characters of the drive text name the drive here and in the messages below.
  setWindowTitle("Exclusions of " + Text(drive_.text.substr(0, 2)));
  setFont(UiFont(kArialFamilies, 9.75, false));
  setPalette(GreyPalette(palette()));
  setAutoFillBackground(true);

  auto* caption = new QLabel("Every run of " + Text(drive_.text) + " leaves out what these patterns match:", this);
  caption->setObjectName("lblExclusionsOf");
  caption->setWordWrap(true);
  list_ = new QListWidget(this);
  list_->setObjectName("lstExclusions");
  list_->setMinimumSize(twips.Px(4800), twips.Px(1800));
  pattern_ = new QLineEdit(this);
  pattern_->setObjectName("txtExclusion");
  pattern_->setPlaceholderText("such as *.tmp or cache/");
  pattern_->setClearButtonEnabled(true);
  caption->setBuddy(pattern_);

  // Return adds wherever it is pressed, but on Remove and Close, which it
  // presses while they have the focus.
  add_ = new QPushButton("&Add", this);
  add_->setObjectName("cmdAddExclusion");
  add_->setDefault(true);
  remove_ = new QPushButton("&Remove", this);
  remove_->setObjectName("cmdRemoveExclusion");
  auto* close = new QPushButton("Close", this);
  close->setObjectName("cmdCloseExclusions");

  problem_ = new QLabel(this);
  problem_->setObjectName("lblExclusionProblem");
  problem_->setWordWrap(true);
  // Messages can quote patterns and system errors; as plain text, a < or & in them is shown and
  // not taken for markup.
  problem_->setTextFormat(Qt::PlainText);
  QPalette red = problem_->palette();
  red.setColor(QPalette::WindowText, kOutcomeRed);
  problem_->setPalette(red);
  // A line is kept for it, so that the dialog does not jump when it speaks.
  problem_->setMinimumHeight(problem_->fontMetrics().lineSpacing());
  auto* hint = new QLabel(kHint, this);
  hint->setObjectName("lblExclusionHint");
  hint->setWordWrap(true);
  hint->setTextFormat(Qt::RichText);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(twips.Px(180), twips.Px(180), twips.Px(180), twips.Px(180));
  grid->setHorizontalSpacing(twips.Px(120));
  grid->addWidget(caption, 0, 0, 1, 2);
  grid->addWidget(pattern_, 1, 0);
  grid->addWidget(add_, 1, 1);
  grid->addWidget(problem_, 2, 0, 1, 2);
  grid->addWidget(list_, 3, 0);
  grid->addWidget(remove_, 3, 1, Qt::AlignTop);
  grid->addWidget(hint, 4, 0, 1, 2);
  auto* closeRow = new QHBoxLayout;
  closeRow->addStretch(1);
  closeRow->addWidget(close);
  grid->addLayout(closeRow, 5, 0, 1, 2);
  // The pattern list takes the extra height when the dialog grows.
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(0, 1);
  setTabOrder(pattern_, add_);
  setTabOrder(add_, list_);
  setTabOrder(list_, remove_);
  setTabOrder(remove_, close);

  auto* del = new QShortcut(QKeySequence(QKeySequence::Delete), list_);
  // Delete removes a pattern only while the list itself has the focus; in the input field the key
  // goes on deleting characters.
  del->setContext(Qt::WidgetShortcut);
  connect(del, &QShortcut::activated, this, &ExclusionsDialog::RemoveChosen);
  connect(add_, &QPushButton::clicked, this, &ExclusionsDialog::AddPattern);
  connect(remove_, &QPushButton::clicked, this, &ExclusionsDialog::RemoveChosen);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(list_, &QListWidget::currentRowChanged, this, &ExclusionsDialog::UpdateRemove);

  // This comes last because Reload uses the list, the problem label and the Remove button, and
  // ShowProblem measures the finished layout.
  Reload({});
  pattern_->setFocus();
}

void ExclusionsDialog::Reload(const QString& chosen) {
  // Emptied before the read, so that a failed one leaves an empty list beside the message and not
  // old patterns that may no longer hold.
  list_->clear();
  try {
    const ExclusionList list = ReadExclusionList(fs_, dataFolder_, drive_.letter);
    for (const std::string& pattern : list.patterns) list_->addItem(Text(pattern));
    std::string problems;
    // Problems are joined one to a line, with no newline before the first. When there are none,
    // the empty text clears an earlier message.
    for (const std::string& problem : list.problems) problems += (problems.empty() ? "" : "\n") + problem;
    ShowProblem(problems);
  } catch (const SystemError& e) {
    ShowProblem("Quarro cannot read the exclusions of " + drive_.text.substr(0, 2) + " (" + e.Message() + ").");
  }
  const QList<QListWidgetItem*> found = list_->findItems(chosen, Qt::MatchExactly);
  // If the same pattern stands in the list more than once, the last is chosen. An empty `chosen`,
  // or one that is not found, chooses nothing.
  if (!chosen.isEmpty() && !found.isEmpty()) list_->setCurrentItem(found.back());
  // Called directly as well as by the row signal, so the button is right even when the current row
  // did not change.
  UpdateRemove();
}

void ExclusionsDialog::AddPattern() {
  // Spaces around the pattern are dropped: "  *.tmp " is added as "*.tmp", and the same trimmed
  // text is what Reload looks for.
  const QString typed = pattern_->text().trimmed();
  std::string refused;
  try {
    refused = AddExclusion(fs_, dataFolder_, drive_.letter, Bytes(typed));
  } catch (const SystemError& e) {
    refused = "Quarro cannot write the exclusions of " + drive_.text.substr(0, 2) + " (" + e.Message() + ").";
  }
  if (!refused.empty()) {
    ShowProblem(refused);
    // A refused pattern stays in the field, selected, so that it can be corrected or typed over;
    // the list is left as it is.
    pattern_->selectAll();
    pattern_->setFocus();
    return;
  }
  pattern_->clear();
  Reload(typed);
  pattern_->setFocus();
}

void ExclusionsDialog::RemoveChosen() {
  const QListWidgetItem* item = list_->currentItem();
  if (item == nullptr) return;
  // Row and text are read before Reload, which deletes the items and leaves `item` dangling.
  const int row = list_->currentRow();
  std::string refused;
  try {
    refused = RemoveExclusion(fs_, dataFolder_, drive_.letter, Bytes(item->text()));
  } catch (const SystemError& e) {
    refused = "Quarro cannot write the exclusions of " + drive_.text.substr(0, 2) + " (" + e.Message() + ").";
  }
  // Reload writes the problem label itself, so a refusal has to be shown after it or it would be
  // wiped out.
  Reload({});
  if (!refused.empty()) ShowProblem(refused);
  if (list_->count() > 0) {
    // The choice stays at the same place, so that several patterns can be removed in a row.
    // Removing row 2 of three leaves two, and min(2, 1) chooses row 1, the new last one; removing
    // row 0 chooses what was row 1.
    list_->setCurrentRow(std::min(row, list_->count() - 1));
    list_->setFocus();
  } else {
    // An empty list has nothing more to remove, so the focus goes to where a pattern can be typed.
    pattern_->setFocus();
  }
}

void ExclusionsDialog::ShowProblem(const std::string& text) {
  problem_->setText(Text(text));
  // Lines of more than one problem make the dialog taller, never cut off.
  if (layout() == nullptr) return;
  // Brings the layout up to date with the new text before it is measured.
  layout()->activate();
  // The height of wrapped labels depends on the width, so it is asked for at the present one. The
  // dialog only grows: if 420 is needed and it is 380 high, it becomes 420, and a shorter message
  // later does not shrink it.
  const int needed = layout()->totalHeightForWidth(width());
  if (needed > height()) resize(width(), needed);
}

void ExclusionsDialog::UpdateRemove() { remove_->setEnabled(list_->currentItem() != nullptr); }

}  // namespace quarro
