// The About box: the program's icon, name, version and description, closed by
// OK, Enter or Esc.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QFrame;

namespace quarro {

class Twips;

class frmAbout final : public QDialog {
  Q_OBJECT

 public:
  frmAbout(const Twips& twips, QWidget* owner);

  QLabel* picIcon;
  QLabel* lblTitle;
  QLabel* lblVersion;
  QLabel* lblDescription;
  QFrame* Line1;
  QPushButton* cmdOK;
};

inline constexpr const char* kAppTitle = "Quarro";

}  // namespace quarro
