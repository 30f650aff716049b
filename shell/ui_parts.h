// The small pieces the main window and its panels are built of: picture
// buttons that answer Return as well as Space, option boxes, raised panels
// and their captions, menu items. Each takes the name it was designed under
// as its Qt object name.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QToolButton>

class QAction;
class QCheckBox;
class QFont;
class QFrame;
class QLabel;
class QMenu;
class QWidget;

namespace quarro {

inline constexpr QColor kWindowGrey{192, 192, 192};
inline constexpr QColor kDisabledGrey{128, 128, 128};

// The pictures were drawn on the window's grey; where that grey shows, the
// button's own face shows instead, whatever the style paints it with.
QPixmap OnButtonFace(const QPixmap& picture);
QIcon ButtonIcon(const QString& path);

// A button with a picture (and maybe a caption) that Return and Enter click
// as Space does, as a dialog's buttons do.
class PictureButton final : public QToolButton {
 public:
  PictureButton(QWidget* parent, const char* name, const QString& tooltip);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A picture button drawn at `side` pixels square.
PictureButton* PanelButton(QWidget* panel, const char* name, const QString& tooltip, const QString& picture, int side);
// A button with a caption and no picture.
PictureButton* TextButton(QWidget* parent, const char* name, const char* caption, const char* tooltip);

QCheckBox* OptionBox(QWidget* parent, const char* name, const char* caption, const char* tooltip, bool checked);
QAction* MenuItem(QMenu* menu, const char* name, const char* caption);
// A raised panel of this name, hidden until it is opened.
void MakeRaisedPanel(QFrame& panel, const char* name);
QLabel* PanelCaption(QWidget* panel, const char* name, const char* text, const QFont& font);

// The window's grey, with the darker grey for disabled captions.
QPalette GreyPalette(QPalette base);

}  // namespace quarro
