// The three option boxes beside the buttons: Adds / Deletes and Size /
// Timestamps say what an update run reports; Initialize Info Only makes the
// next run build the snapshot alone, and hides the other two while checked.
// Checking either of those takes the check off Initialize.
#pragma once

#include <QWidget>

#include "engine/merge.h"

class QCheckBox;

namespace quarro {

class OptionBoxes final : public QWidget {
 public:
  explicit OptionBoxes(QWidget* parent = nullptr);

  CompareOptions Options() const;
  bool InitializeChecked() const;
  void UncheckInitialize();
  // While the next run is View Info Only, Initialize is unchecked and cannot
  // be checked.
  void SetInitializeAllowed(bool allowed);
  // Every box, Initialize included even while the next run is View Info
  // Only: leaving the drive panel enables them all, as it always has.
  void SetBoxesEnabled(bool enabled);
  // Whether the keyboard focus is on one of the boxes.
  bool HasFocusedBox() const;

 private:
  void ShowBoxesForInitialize();
  void UncheckInitializeWhenChecked(bool checked);

  QCheckBox* addsDeletes_;  // chkAddDel
  QCheckBox* sizeDate_;     // chkSizeDate
  QCheckBox* initialize_;   // chkInitialize
};

}  // namespace quarro
