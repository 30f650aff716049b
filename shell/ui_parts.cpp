/*
 * Makes the small widgets that windows and panels are put together from, each with an object name
 * to find it by. The picture and text buttons are both PictureButtons and so share its focus and
 * Enter handling, and pictures pass through OnButtonFace to blend with the button. The parent or
 * menu passed in owns what is made.
 */
#include "shell/ui_parts.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

namespace quarro {

// Pixels of exactly the window grey turn transparent, so the button's own face shows through. The
// caller's picture is not altered, and one that failed to load comes back null.
QPixmap OnButtonFace(const QPixmap& picture) {
  if (picture.isNull()) return picture;
  QPixmap p = picture;
  p.setMask(p.createMaskFromColor(kWindowGrey, Qt::MaskInColor));
  return p;
}

QIcon ButtonIcon(const QString& path) { return QIcon(OnButtonFace(QPixmap(path))); }

PictureButton::PictureButton(QWidget* parent, const char* name, const QString& tooltip) : QToolButton(parent) {
  setObjectName(name);
  setToolTip(tooltip);
  setAutoRaise(false);
  // Tool buttons take the focus by Tab alone unless told otherwise; this adds clicking.
  setFocusPolicy(Qt::StrongFocus);
}

// A plain Enter clicks the button visibly. Repeats from a held key go to the base class, so one
// press gives one click.
void PictureButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier &&
      !event->isAutoRepeat()) {
    animateClick();
    event->accept();
    return;
  }
  QToolButton::keyPressEvent(event);
}

PictureButton* PanelButton(QWidget* panel, const char* name, const QString& tooltip, const QString& picture, int side) {
  auto* b = new PictureButton(panel, name, tooltip);
  b->setIcon(ButtonIcon(picture));
  b->setIconSize(QSize(side, side));
  return b;
}

PictureButton* TextButton(QWidget* parent, const char* name, const char* caption, const char* tooltip) {
  auto* b = new PictureButton(parent, name, QString::fromUtf8(tooltip));
  b->setText(QString::fromUtf8(caption));
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

// Caption and tooltip are read as Latin-1, unlike TextButton's UTF-8. The box is set before a
// caller can connect to it, so no handler runs for the starting state.
QCheckBox* OptionBox(QWidget* parent, const char* name, const char* caption, const char* tooltip, bool checked) {
  auto* c = new QCheckBox(QString::fromLatin1(caption), parent);
  c->setObjectName(name);
  c->setToolTip(QString::fromLatin1(tooltip));
  c->setChecked(checked);
  return c;
}

QAction* MenuItem(QMenu* menu, const char* name, const char* caption) {
  QAction* a = menu->addAction(QString::fromLatin1(caption));
  a->setObjectName(name);
  return a;
}

void MakeRaisedPanel(QFrame& panel, const char* name) {
  panel.setObjectName(name);
  panel.setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel.setLineWidth(2);
  panel.setAutoFillBackground(true);
  // The panel starts hidden; its user shows it when needed.
  panel.hide();
}

QLabel* PanelCaption(QWidget* panel, const char* name, const char* text, const QFont& font) {
  auto* label = new QLabel(QString::fromLatin1(text), panel);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFont(font);
  return label;
}

// Works on a copy, so the palette passed in stays as it is.
QPalette GreyPalette(QPalette grey) {
  grey.setColor(QPalette::Window, kWindowGrey);
  grey.setColor(QPalette::Button, kWindowGrey);
  // On this grey the style's pale disabled text would vanish; disabled
  // captions are the darker grey they always were on such windows.
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    grey.setColor(QPalette::Disabled, role, kDisabledGrey);
  }
  return grey;
}

}  // namespace quarro
