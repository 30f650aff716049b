// Quarro 95, the window program. It reads no command line: everything it
// keeps lives in the folder of the program file.
#include <QApplication>
#include <QIcon>

#include "platform/drives.h"
#include "platform/system_file_system.h"
#include "platform/qt_program_launcher.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_event_pump.h"
#include "platform/qt_help_viewer.h"
#include "platform/qt_regional_settings.h"
#include "platform/qt_sound_player.h"
#include "shell/frm_drive_info.h"
#include "shell/form_resources.h"
#include "shell/frm_about.h"
#include "shell/home_path.h"
#include "report/qt_printers.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(quarro::kAppTitle));
  quarro::InitFormResources();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/form/quarro.ico")));

  const std::string home = quarro::HomePathOf(QCoreApplication::applicationDirPath().toLocal8Bit().toStdString());

  const auto fs = quarro::MakeSystemFileSystem();
  quarro::QtRegionalSettings regional;
  quarro::QtDialogs dialogs;
  quarro::QtSoundPlayer sound;
  quarro::QtHelpViewer help;
  quarro::QtEventPump pump;
  quarro::QtProgramLauncher launcher;
  quarro::UseArialSubstitute();
  quarro::QtPrinters printers(dialogs, home);

  quarro::ShellServices services;
  services.HomePath = home;
  services.fs = fs.get();
  services.regional = &regional;
  services.dialogs = &dialogs;
  services.sound = &sound;
  services.help = &help;
  services.pump = &pump;
  services.launcher = &launcher;
  services.printers = &printers;
  services.drives = quarro::DiscoverDrives(home, {});
  services.endProgram = [] { QCoreApplication::exit(0); };

  quarro::frmDriveInfo window(std::move(services));
  dialogs.SetOwner(&window);
  window.show();
  return QApplication::exec();
}
