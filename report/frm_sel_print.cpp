/*
 * Lays out the dialog in twips and ties its controls to the current printer and the settings
 * record. A printer picked in the list takes effect at once, whereas a margin is taken when
 * editing of its box ends and once more in done(), which sees text still being typed. ApplyMargin
 * leaves the reason for a refusal in the box's tooltip, and ShowRefusals builds the message below
 * the boxes from both tooltips. The settings file is written on closing, and only when a margin
 * differs from its opening value.
 */
#include "report/frm_sel_print.h"

#include "platform/api/twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include "platform/api/error.h"
#include "report/margin_text.h"

namespace quarro {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Both the height of the client area and the top of lblMarginWhy, which therefore lies just below
// the visible part until the dialog grows. At 96 dots per inch it comes to 3180 / 1440 * 96 = 212
// pixels.
constexpr int kDialogHeight = 3180;  // twips, without a refused margin's reason

QFont Font(const char* family, double points, bool bold = false) {
  QFont font(QString::fromLatin1(family));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// Places and sizes are laid out in twips; the screen's resolution gives
// the pixels.
class ScreenTwips : public Twips {
 public:
  explicit ScreenTwips(const QWidget* owner) : Twips(ScreenDpi(owner)) {}
  QRect Rect(int left, int top, int width, int height) const { return QRect(Px(left), Px(top), Px(width), Px(height)); }

 private:
  // Static because its result feeds the base class constructor, before this object exists. The
  // vertical resolution serves both directions, so shapes keep their proportions; 96 stands in
  // when there is no screen.
  static double ScreenDpi(const QWidget* owner) {
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
  }
};

// The parent owns the new widget and deletes it, so the dialog's plain pointers need no cleanup.
// The QRect passed in holds twips, not pixels.
template <typename W>
W* Place(QWidget* parent, const char* name, const ScreenTwips& twips, QRect twipRect) {
  W* widget = new W(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(twips.Rect(twipRect.x(), twipRect.y(), twipRect.width(), twipRect.height()));
  return widget;
}

// The text is read as Latin-1, one character per byte, so a UTF-8 literal with other than ASCII
// characters would come out garbled.
QLabel* PlaceLabel(QWidget* parent, const char* name, const ScreenTwips& twips, QRect twipRect, const char* text,
                   Qt::Alignment alignment) {
  QLabel* label = Place<QLabel>(parent, name, twips, twipRect);
  label->setText(QString::fromLatin1(text));
  label->setAlignment(alignment | Qt::AlignTop);
  return label;
}

}  // namespace

// The printers, settings, regional settings, file system and dialogs are kept by reference and
// must outlive the dialog. The opening margins are copied here, before any box can change the
// record, for done() to compare against.
frmSelPrint::frmSelPrint(Printers& printers, SettingsRec& settings, const RegionalSettings& regional, FileSystem& fs,
                         std::string settingsPath, Dialogs& dialogs, QWidget* owner)
    : QDialog(owner),
      printers_(printers),
      settings_(settings),
      regional_(regional),
      fs_(fs),
      settingsPath_(std::move(settingsPath)),
      dialogs_(dialogs),
      openingTop_(settings.topMargin),
      openingLeft_(settings.leftMargin) {
  setObjectName(QStringLiteral("frmSelPrint"));
  setWindowTitle(QStringLiteral(" Quarro's Printer Selection"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(Font("Arial", 11.25));
  const ScreenTwips twips(owner);
  // The frame's own size is the window manager's; the client area gets the
  // whole outer size, so the bottom line is never cut off.
  resize(twips.Px(5790), twips.Px(kDialogHeight));

  Label1 = PlaceLabel(this, "Label1", twips, {120, 120, 3375, 255}, "Select Printer", Qt::AlignHCenter);
  lstPrnt = Place<QListWidget>(this, "lstPrnt", twips, {120, 600, 3375, 2010});
  lstPrnt->setFont(Font("MS Sans Serif", 8.25));
  lstPrnt->setSelectionMode(QAbstractItemView::SingleSelection);
  Label3 = PlaceLabel(this, "Label3", twips, {0, 2760, 975, 255}, "Selected:", Qt::AlignRight);
  Label2 = PlaceLabel(this, "Label2", twips, {1080, 2760, 3615, 375}, "", Qt::AlignLeft);
  Label2->setFont(Font("Arial", 9.75, true));
  cmdOK = Place<QPushButton>(this, "cmdOK", twips, {3720, 600, 1935, 375});
  cmdOK->setText(QStringLiteral("OK"));
  cmdOK->setFont(Font("MS Sans Serif", 8.25));
  Label6 = PlaceLabel(this, "Label6", twips, {3720, 1080, 1815, 615}, " Select Margins Using Inches", Qt::AlignHCenter);
  Label6->setFont(Font("Arial", 9.75));
  Label6->setWordWrap(true);
  // The margin boxes reach to the OK button's right edge, so that a margin
  // with all four decimals ("11.6929", "-1.2346") shows whole; their
  // labels stand just left of them.
  Label4 = PlaceLabel(this, "Label4", twips, {3795, 1800, 600, 255}, "Left", Qt::AlignRight);
  Label4->setFont(Font("Arial", 9.75));
  txtLeftMarg = Place<QLineEdit>(this, "txtLeftMarg", twips, {4515, 1800, 1140, 360});
  txtLeftMarg->setFont(Font("Arial", 9.75));
  Label5 = PlaceLabel(this, "Label5", twips, {3795, 2280, 600, 255}, "Top", Qt::AlignRight);
  Label5->setFont(Font("Arial", 9.75));
  txtTopMarg = Place<QLineEdit>(this, "txtTopMarg", twips, {4515, 2280, 1140, 360});
  txtTopMarg->setFont(Font("Arial", 9.75));
  // Why a margin was refused, below everything else; the dialog grows to
  // show it.
  lblMarginWhy = Place<QLabel>(this, "lblMarginWhy", twips, {120, kDialogHeight, 5550, 0});
  lblMarginWhy->setFont(Font("Arial", 9.75));
  lblMarginWhy->setWordWrap(true);
  lblMarginWhy->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblMarginWhy->setStyleSheet(QStringLiteral("QLabel { color: #c00000; }"));
  lblMarginWhy->hide();

  // Connected before the list is filled, so preselecting the current printer below already runs
  // lstPrnt_Click, which sets the same name again.
  connect(lstPrnt, &QListWidget::itemSelectionChanged, this, [this] { lstPrnt_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  // editingFinished comes from Enter or loss of focus, not from setText, so ApplyMargin can
  // rewrite its box without calling itself again.
  connect(txtTopMarg, &QLineEdit::editingFinished, this, [this] { ApplyMargin(txtTopMarg, settings_.topMargin); });
  connect(txtLeftMarg, &QLineEdit::editingFinished, this, [this] { ApplyMargin(txtLeftMarg, settings_.leftMargin); });

  // The label names the current printer even when the list does not contain it. In that case no
  // row is selected, and OK leaves the printer as it is.
  const std::string current = printers_.Current();
  Label2->setText(Text(current));
  const std::vector<std::string> names = printers_.DeviceNames();
  for (const std::string& name : names) lstPrnt->addItem(Text(name));
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    if (names[static_cast<std::size_t>(i)] == current) {
      lstPrnt->setCurrentRow(i);
      Label2->setText(Text(current));
    }
  }
  const NumberSigns& signs = regional_.Numbers();
  txtTopMarg->setText(Text(MarginText(settings_.topMargin, signs)));
  txtLeftMarg->setText(Text(MarginText(settings_.leftMargin, signs)));
}

void frmSelPrint::lstPrnt_Click() {
  const QList<QListWidgetItem*> selected = lstPrnt->selectedItems();
  if (selected.isEmpty()) return;
  Label2->setText(selected.front()->text());
  printers_.SetCurrent(selected.front()->text().toStdString());
}

// accept() leads to done(), which takes the margins, so only the printer is handled here.
void frmSelPrint::cmdOK_Click() {
  const QList<QListWidgetItem*> selected = lstPrnt->selectedItems();
  if (!selected.isEmpty()) printers_.SetCurrent(selected.front()->text().toStdString());
  accept();
}

// The box decides the direction: the left margin is measured against the page's width, the top
// margin against its height. The printable area is asked for on every call, since the printer may
// have been changed in the list in the meantime.
void frmSelPrint::ApplyMargin(QLineEdit* box, std::int64_t& margin) {
  const PageSpace page = printers_.PrintableArea();
  const double room = box == txtLeftMarg ? page.width : page.height;
  const MarginBox after = ApplyMarginText(box->text().toStdString(), margin, room, regional_.Numbers());
  margin = after.margin;
  const QString text = Text(after.text);
  // A refused text comes back unchanged and is not set again, which would move the cursor and
  // clear the undo history. An accepted "0.50" is replaced by "0.5".
  if (text != box->text()) {
    box->setText(text);
    box->home(false);  // a text longer than the box shows its start
  }
  // A refused text stays in its box, marked, with the reason as its tooltip
  // and below the boxes.
  const bool refused = !after.refusal.empty();
  box->setProperty("refused", refused);
  // An accepted margin has an empty reason, which clears the tooltip and with it the box's line in
  // ShowRefusals. This must be set before that call.
  box->setToolTip(Text(after.refusal));
  box->setStyleSheet(refused ? QStringLiteral("QLineEdit { background: #ffd8d8; border: 2px solid #c00000; }")
                             : QString());
  ShowRefusals();
}

// Both boxes are read each time, so accepting one margin does not hide the reason that still
// stands for the other. Each reason gets its own line, led by the box's label, such as "Left: ".
void frmSelPrint::ShowRefusals() {
  QStringList why;
  for (const auto& [label, box] : {std::pair{Label4, txtLeftMarg}, std::pair{Label5, txtTopMarg}}) {
    if (!box->toolTip().isEmpty()) why << label->text() + QStringLiteral(": ") + box->toolTip();
  }
  int needed = 0;
  if (why.isEmpty()) {
    lblMarginWhy->clear();
    lblMarginWhy->hide();
  } else {
    lblMarginWhy->setText(why.join(QLatin1Char('\n')));
    // The width stays fixed and the height follows from the wrapped text, so the text has to be
    // set first.
    lblMarginWhy->resize(lblMarginWhy->width(), lblMarginWhy->heightForWidth(lblMarginWhy->width()));
    lblMarginWhy->show();
    needed = lblMarginWhy->height() + lblMarginWhy->x();  // as much room below it as beside it
  }
  if (needed != whyHeight_) {
    // Only the difference is added, so a size the user gave the dialog is kept: a need going from
    // 40 to 60 pixels adds 20, and going back to 0 takes away 60.
    resize(width(), height() + needed - whyHeight_);
    whyHeight_ = needed;
  }
}

void frmSelPrint::ApplyMargins() {
  ApplyMargin(txtTopMarg, settings_.topMargin);
  ApplyMargin(txtLeftMarg, settings_.leftMargin);
}

// The result is not looked at: closing with Esc keeps the typed margins just as OK does. The
// margins must be applied before the comparison, or an edit still in progress would be missed.
void frmSelPrint::done(int result) {
  ApplyMargins();
  // Margins chosen here are kept in the settings file, so they outlive
  // the program's run.
  if (settings_.topMargin != openingTop_ || settings_.leftMargin != openingLeft_) {
    // A failed write is reported and the dialog still closes; the new margins stay in the settings
    // record. The opening values move only after a successful write, so they keep matching what
    // was last stored.
    try {
      StoreMargins(fs_, settingsPath_, settings_);
      openingTop_ = settings_.topMargin;
      openingLeft_ = settings_.leftMargin;
    } catch (const SystemError& e) {
      dialogs_.Message(e.Message());
    }
  }
  QDialog::done(result);
}

// exec() returns once the dialog has closed, in whatever way, so the status line is built from the
// printer and margins as they then stand. An empty setStatus skips it.
void ShowPrinterOptions(QWidget* owner, Printers& printers, SettingsRec& settings, const RegionalSettings& regional,
                        FileSystem& fs, const std::string& settingsPath, Dialogs& dialogs,
                        const StatusSink& setStatus) {
  frmSelPrint dialog(printers, settings, regional, fs, settingsPath, dialogs, owner);
  dialog.exec();
  if (setStatus) {
    setStatus(PrinterStatusText(printers.Current(), settings.topMargin, settings.leftMargin, regional.Numbers()));
  }
}

}  // namespace quarro
