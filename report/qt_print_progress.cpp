/*
 * Runs a Qt progress dialog from inside the print loop: no event loop turns while pages are
 * printed, so each call handles the pending events itself before it reads the dialog's cancel
 * flag.
 */
#include "report/qt_print_progress.h"

#include <QCoreApplication>

#include "platform/api/dialogs.h"

namespace quarro {

QtPrintProgress::QtPrintProgress(QWidget* owner) : dialog_(owner) {
  dialog_.setObjectName(QStringLiteral("printProgress"));
  dialog_.setWindowTitle(QString::fromLatin1(kMessageTitle));
  dialog_.setCancelButtonText(QStringLiteral("Cancel"));
  // Modal to the window only, so that no other command starts meanwhile.
  dialog_.setWindowModality(Qt::WindowModal);
  dialog_.setAutoReset(false);
  dialog_.setAutoClose(false);
  dialog_.setMinimumDuration(0);
  dialog_.setMinimumWidth(320);
}

bool QtPrintProgress::PageStarted(int pageNo, int aboutPages) {
  if (dialog_.wasCanceled()) return false;
  // PrintRep passes at least pageNo here, so the value set below stays under the maximum: page 3
  // of an estimated 2 comes as 3 of 3, and the bar stands at 2.
  dialog_.setMaximum(aboutPages);
  dialog_.setLabelText(QStringLiteral("Printing page %1 of about %2").arg(pageNo).arg(aboutPages));
  // The bar counts the pages done.
  dialog_.setValue(pageNo - 1);
  if (!dialog_.isVisible()) dialog_.show();
  QCoreApplication::processEvents();
  return !dialog_.wasCanceled();
}

bool QtPrintProgress::Sending() {
  QCoreApplication::processEvents();
  return !dialog_.wasCanceled();
}

}  // namespace quarro
