// Not a test: makes the picture of the print progress dialog over the main
// window for the documentation. Everything it reads and writes lives in a
// temporary folder of its own. Run it under a window manager on a display,
// with the path of an X screen grabber's output:
//
//   xvfb-run -a -s "-screen 0 1280x800x24" sh -c
//     'openbox & sleep 1; build/tests/print_progress_shot docs/print-progress.png'
//
// It prints a long report to a PDF, grabs the screen with "import -window
// root" while the pages go by, then presses Cancel.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/drives.h"
#include "platform/fixed_us_settings.h"
#include "platform/posix_file_system.h"
#include "platform/recording_sound_player.h"
#include "platform/scripted_dialogs.h"
#include "report/qt_printers.h"
#include "shell/form_resources.h"
#include "shell/frm_drive_info.h"
#include "shell/services.h"
#include "tests/support/temp_tree.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s picture.png\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  quarro::InitFormResources();
  const QString picture = QString::fromLocal8Bit(argv[1]);

  quarro::test::TempTree home;
  home.Folder("data");
  std::string report = "Disk Activity on d: [data] Since 6/2/24 9:30:00 AM\r\n \r\n";
  for (int folder = 0; folder < 4000; ++folder) {
    report += "In d:\\projects\\release-" + std::to_string(folder) + "\\\r\n";
    for (int file = 0; file < 30; ++file) {
      report += ".   Added notes-" + std::to_string(file) + ".txt (1.2K)\r\n";
    }
  }
  report += " \r\nNet Change = 144.00K\r\n";
  quarro::test::WriteFileBytes(home.Path("d-june.rpt"), report);

  quarro::PosixFileSystem fs;
  quarro::FixedUsSettings regional;
  quarro::ScriptedDialogs dialogs;
  quarro::RecordingSoundPlayer sound;
  dialogs.openAnswers.push_back(quarro::FileChoice{home.Path("d-june.rpt"), "d-june.rpt"});
  dialogs.saveAnswers.push_back(quarro::FileChoice{home.Path("d-june.pdf"), "d-june.pdf"});

  quarro::ServiceOverrides doubles;
  doubles.fs = &fs;
  doubles.regional = &regional;
  doubles.dialogs = &dialogs;
  doubles.sound = &sound;
  doubles.drives = std::vector<quarro::Drive>{
      quarro::Drive{'d', quarro::DriveText('d', home.Path("data")), home.Path("data")}};
  doubles.endProgram = [] {};
  const std::unique_ptr<quarro::ServiceSet> services = quarro::MakeServices(home.Root() + "/", std::move(doubles));
  services->View().printers->SetCurrent(quarro::kPdfPrinterName);

  quarro::frmDriveInfo window(services->View());
  window.show();

  int status = 1;
  // Fires inside the printout, whose progress dialog lets events through.
  QTimer::singleShot(4000, [&] {
    auto* progress = window.findChild<QProgressDialog*>("printProgress");
    if (progress == nullptr || !progress->isVisible()) {
      std::fprintf(stderr, "the progress dialog is not up\n");
      return;
    }
    status = QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), picture});
    std::printf("%s\n", progress->labelText().toLocal8Bit().constData());
    progress->findChild<QPushButton*>()->click();
  });
  QTimer::singleShot(1500, [&] {
    window.findChild<QAction*>("mnuPrevRep")->trigger();
    std::printf("PDF left behind: %s\n", std::filesystem::exists(home.Path("d-june.pdf")) ? "yes" : "no");
    QApplication::quit();
  });
  QApplication::exec();
  return status;
}
