/*
 * Puts three check boxes in a column and keeps them from contradicting each other. The boxes hold
 * the state themselves, with no copy beside them, so the getters read straight from them. The
 * rules between the boxes run as slots of their toggled signals: the setters here only change a
 * check mark, and hiding or showing the other two follows from that.
 */
#include "shell/option_boxes.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "shell/guarded_application.h"
#include "shell/ui_parts.h"

namespace quarro {

OptionBoxes::OptionBoxes(QWidget* parent) : QWidget(parent) {
  setObjectName("OptionBoxes");
  addsDeletes_ = OptionBox(this, "chkAddDel", "Adds / Deletes", "Tells Quarro to Report any New or Deleted Files",
                           true);
  sizeDate_ = OptionBox(this, "chkSizeDate", "Size / Timestaps", "Tells Quarro to Check for any Time or Date Changes",
                        true);
  initialize_ = OptionBox(this, "chkInitialize", "Initialize Info Only",
                          "Fastest Way to Update Quarro's Data Base - Current Changes will not be reported", false);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The boxes keep their rows while two of them are hidden.
  QSizePolicy keepRoom = addsDeletes_->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  addsDeletes_->setSizePolicy(keepRoom);
  sizeDate_->setSizePolicy(keepRoom);
  column->addWidget(addsDeletes_);
  column->addWidget(sizeDate_);
  column->addWidget(initialize_);
  // Takes up the spare height, so the boxes stay packed at the top.
  column->addStretch(1);

  // Each change of state counts, whether the user clicks or the program sets it.
  connect(initialize_, &QCheckBox::toggled, this, Guarded(this, &OptionBoxes::ShowBoxesForInitialize));
  connect(addsDeletes_, &QCheckBox::toggled, this, Guarded(this, &OptionBoxes::UncheckInitializeWhenChecked));
  connect(sizeDate_, &QCheckBox::toggled, this, Guarded(this, &OptionBoxes::UncheckInitializeWhenChecked));
}

CompareOptions OptionBoxes::Options() const {
  // The values go in by position, size and date first, so this order must match that of
  // CompareOptions. Boxes hidden by Initialize keep their checks and are still reported here.
  return CompareOptions{sizeDate_->isChecked(), addsDeletes_->isChecked()};
}

bool OptionBoxes::InitializeChecked() const { return initialize_->isChecked(); }

void OptionBoxes::UncheckInitialize() { initialize_->setChecked(false); }

void OptionBoxes::SetInitializeAllowed(bool allowed) {
  // Disabling alone would leave a check in place; removing it also brings the two hidden boxes
  // back through toggled.
  if (!allowed) initialize_->setChecked(false);
  initialize_->setEnabled(allowed);
}

void OptionBoxes::SetBoxesEnabled(bool enabled) {
  for (QCheckBox* box : {addsDeletes_, sizeDate_, initialize_}) box->setEnabled(enabled);
}

bool OptionBoxes::HasFocusedBox() const {
  const QWidget* focus = focusWidget();
  return focus == addsDeletes_ || focus == sizeDate_ || focus == initialize_;
}

void OptionBoxes::UncheckInitializeWhenChecked(bool checked) {
  // Unchecking is ignored, so all three boxes may be unchecked at once.
  if (checked) initialize_->setChecked(false);
}

void OptionBoxes::ShowBoxesForInitialize() {
  const bool initialize = initialize_->isChecked();
  addsDeletes_->setVisible(!initialize);
  sizeDate_->setVisible(!initialize);
}

}  // namespace quarro
