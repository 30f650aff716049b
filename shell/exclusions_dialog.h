// "Exclusions…" in the scan's drive panel: the chosen drive's list of what
// its runs leave out, with a box to add a pattern, Remove for the one
// chosen, a few words on what a pattern means, and Close. Every change is
// saved to the drive's list at once. Return adds, Delete removes the chosen
// pattern, Escape closes; a pattern that is refused says why below the box.
#pragma once

#include <QDialog>
#include <string>

#include "platform/api/drive.h"
#include "platform/api/file_system.h"
#include "platform/api/twips.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quarro {

class ExclusionsDialog final : public QDialog {
 public:
  ExclusionsDialog(FileSystem& fs, std::string dataFolder, const Drive& drive, const Twips& twips, QWidget* owner);

 private:
  // Fills the list from the drive's file; `chosen` stays chosen.
  void Reload(const QString& chosen);
  void AddPattern();
  void RemoveChosen();
  // Below the box, in red; an empty text leaves its line empty.
  void ShowProblem(const std::string& text);
  void UpdateRemove();

  FileSystem& fs_;
  std::string dataFolder_;
  Drive drive_;

  QListWidget* list_;    // lstExclusions
  QLineEdit* pattern_;   // txtExclusion
  QPushButton* add_;     // cmdAddExclusion
  QPushButton* remove_;  // cmdRemoveExclusion
  QLabel* problem_;      // lblExclusionProblem
};

}  // namespace quarro
