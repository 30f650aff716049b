/*
 * Builds the small About box in one constructor: icon, labels, a two-part separator line and an OK
 * button, placed by hand in twips instead of by a layout. The caller's Twips turns these into
 * pixels. The main window shows the box without blocking, so work can go on behind it.
 */
#include "shell/frm_about.h"

#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "platform/api/twips.h"
#include "shell/ui_fonts.h"

namespace quarro {

frmAbout::frmAbout(const Twips& t, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName("frmAbout");
  // Closing frees the box and its child widgets, so a plain pointer kept to it is dead from then
  // on.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(QStringLiteral("About ") + QString::fromLatin1(kAppTitle));
  setWindowIcon(QIcon(QStringLiteral(":/form/quarro.ico")));
  setFont(UiFont(kSansSerifFamilies, 8.25, true));

  // The box's outer size is 5730 x 3555; its caption and dialog frame take
  // about 90 x 405 of that.
  setFixedSize(t.Px(5730 - 90), t.Px(3555 - 405));
  // A position set before the first show keeps QDialog from centring the box over its owner. At 96
  // dpi a pixel is 15 twips, so the corner lands at 156, 129.
  move(t.Px(2340), t.Px(1935));

  // The labels set this font themselves; the OK button inherits the dialog's own.
  const QFont labelFont = UiFont(kSansSerifFamilies, 8.25, false);

  picIcon = new QLabel(this);
  picIcon->setObjectName("picIcon");
  picIcon->setPixmap(QIcon(QStringLiteral(":/form/quarro.ico")).pixmap(32, 32));
  picIcon->setGeometry(t.Px(240), t.Px(240), t.Px(540), t.Px(540));

  lblTitle = new QLabel(QStringLiteral("Quarro 95"), this);
  lblTitle->setObjectName("lblTitle");
  lblTitle->setFont(labelFont);
  lblTitle->setGeometry(t.Px(1050), t.Px(240), t.Px(3885), t.Px(240));

  lblVersion = new QLabel(QStringLiteral("Version 2.0"), this);
  lblVersion->setObjectName("lblVersion");
  lblVersion->setFont(labelFont);
  lblVersion->setGeometry(t.Px(1050), t.Px(600), t.Px(3885), t.Px(225));

  lblDescription = new QLabel(
      QStringLiteral("Quarro is a Multi Functional Drive Space Management  Utility which helps you maintain complete "
                     "control over the use of your Hard Drive. (Also can also display information about CD Rom's, "
                     "Zip Drives, Etc.) "),
      this);
  lblDescription->setObjectName("lblDescription");
  lblDescription->setFont(labelFont);
  lblDescription->setWordWrap(true);
  lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblDescription->setGeometry(t.Px(360), t.Px(960), t.Px(5055), t.Px(690));

  // The etched separator: a grey line with a white line 2 pixels wide just below it.
  const int lineY = t.Px(2625) - 10;
  Line1 = new QFrame(this);
  Line1->setObjectName("Line1");
  // lineY is 10 pixels above the OK button's top: at 96 dpi 2625 twips are 175 pixels, so grey
  // takes row 165 and white rows 166 and 167.
  Line1->setGeometry(0, lineY, width(), 1);
  // Without this a plain child widget does not paint its Window colour, and the line would not
  // show.
  Line1->setAutoFillBackground(true);
  QPalette grey = Line1->palette();
  grey.setColor(QPalette::Window, QColor(128, 128, 128));
  Line1->setPalette(grey);
  auto* white = new QFrame(this);
  white->setObjectName("Line1Light");
  white->setGeometry(0, lineY + 1, width(), 2);
  white->setAutoFillBackground(true);
  QPalette light = white->palette();
  light.setColor(QPalette::Window, Qt::white);
  white->setPalette(light);

  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setGeometry(t.Px(4320), t.Px(2625), t.Px(1215), t.Px(375));
  cmdOK->setDefault(true);
  cmdOK->setAutoDefault(true);
  // Esc is QDialog's reject, Enter the default button: both close the box.
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace quarro
