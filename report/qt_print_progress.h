// The window program's printout progress: a dialog over the window that
// names the page being printed and has Cancel. While it is up the window
// keeps being painted, and takes no input but the dialog's.
#pragma once

#include <QProgressDialog>

#include "report/print_rep.h"

class QWidget;

namespace quarro {

class QtPrintProgress final : public PrintProgress {
 public:
  explicit QtPrintProgress(QWidget* owner);

  // Shows "Printing page N of about M" and lets pending window events run,
  // the Cancel click among them.
  bool PageStarted(int pageNo, int aboutPages) override;
  // Lets pending window events run once more: a Cancel clicked during the
  // last page is seen before the document is sent.
  bool Sending() override;

  QProgressDialog& Dialog() { return dialog_; }

 private:
  QProgressDialog dialog_;
};

}  // namespace quarro
