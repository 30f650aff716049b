// Quarro 95, the window program. It reads no command line: everything it
// keeps lives in the folder of the program file.
#include <QIcon>

#include "shell/form_resources.h"
#include "shell/frm_about.h"
#include "shell/frm_drive_info.h"
#include "shell/guarded_application.h"
#include "shell/home_path.h"
#include "shell/quit_signals.h"
#include "shell/services.h"

int main(int argc, char** argv) {
  quarro::GuardedApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(quarro::kAppTitle));
  quarro::InitFormResources();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/form/quarro.ico")));

  // A failure before the window is up (a drive list that cannot be read, say)
  // is shown, not thrown past the toolkit.
  std::unique_ptr<quarro::ServiceSet> services;
  std::unique_ptr<quarro::frmDriveInfo> window;
  try {
    const std::string home = quarro::HomePathOf(QCoreApplication::applicationDirPath().toLocal8Bit().toStdString());
    services = quarro::MakeServices(home);
    window = std::make_unique<quarro::frmDriveInfo>(services->View());
  } catch (...) {
    quarro::ShowCaughtFailure();
    return 1;
  }
  services->SetDialogOwner(window.get());
  // SIGTERM and SIGHUP are the Exit click: the run is cancelled, then the window closes.
  const quarro::QuitSignals quitSignals([&window] { window->close(); });
  window->show();
  return QApplication::exec();
}
