// Quarro 95, the window program. Its only command-line words are --version
// and --help; it keeps its data in the folder FindProgramFolders chooses.
#include <QIcon>

#include <cstdio>
#include <cstring>

#include "platform/qt_program_folders.h"
#include "platform/version.h"
#include "shell/form_resources.h"
#include "shell/frm_about.h"
#include "shell/frm_drive_info.h"
#include "shell/guarded_application.h"
#include "shell/quit_signals.h"
#include "shell/services.h"

namespace {

constexpr const char* kUsage =
    "usage: quarro [--version | --help]\n"
    "Keeps a snapshot of every file of a drive and shows what changed since.\n"
    "Its snapshots and settings are kept in $QUARRO_HOME when that is set,\n"
    "else beside the program when it runs from a folder of its own,\n"
    "else in the user's data folder (~/.local/share/quarro95).\n";

// Answers --version and --help before anything needs a display; true when
// the program should end there, with `status`.
bool AnsweredOnTheCommandLine(int argc, char** argv, int& status) {
  if (argc < 2) return false;
  status = 0;
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("quarro %s\n", quarro::kVersion);
  } else if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, stdout);
  } else if (argv[1][0] == '-') {
    std::fprintf(stderr, "quarro: unknown option %s\n%s", argv[1], kUsage);
    status = 2;
  } else {
    return false;  // words the desktop may pass (a file, a URL) are left alone
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  if (AnsweredOnTheCommandLine(argc, argv, status)) return status;

  quarro::GuardedApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(quarro::kAppTitle));
  // The desktop matches the window to its menu entry, and so to its icon, by this name.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(quarro::kDesktopId));
  quarro::InitFormResources();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/form/quarro.ico")));

  // A failure before the window is up (a data folder or a drive list that
  // cannot be read, say) is shown, not thrown past the toolkit.
  std::unique_ptr<quarro::ServiceSet> services;
  std::unique_ptr<quarro::frmDriveInfo> window;
  try {
    services = quarro::MakeServices(quarro::FindProgramFolders());
    window = std::make_unique<quarro::frmDriveInfo>(services->View());
  } catch (...) {
    quarro::ShowCaughtFailure();
    return 1;
  }
  services->SetDialogOwner(window.get());
  // SIGTERM and SIGHUP are the Exit click: the run is cancelled, then the
  // window closes, and any window over it before.
  const quarro::QuitSignals quitSignals([&window] { quarro::CloseFromTheTop(*window); });
  window->show();
  return QApplication::exec();
}
