/*
 * Hands a folder to the desktop's opener program and reports trouble in two stages. What can be
 * told at once, a missing folder or opener, is in the returned result; a later failure reaches the
 * sink through the signals of the process, which need a running event loop. The handlers hold
 * copies and shared pointers instead of the launcher, so they still work once it is gone.
 */
#include "platform/qt_program_launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace quarro {
namespace {

QString DesktopOpener() {
#if defined(Q_OS_WIN)
  return QStringLiteral("explorer.exe");
#elif defined(Q_OS_MACOS)
  return QStringLiteral("open");
#else
  return QStringLiteral("xdg-open");
#endif
}

std::string CannotOpen(const std::string& nativePath, const QString& opener, const std::string& why) {
  return "The folder " + nativePath + " cannot be opened: " + opener.toStdString() + " " + why + ".";
}

// The last line the opener wrote to its error output, or empty.
std::string LastErrorLine(QProcess& process) {
  // Skipping empty parts also drops the one behind the closing line break, which would otherwise
  // count as the last line.
  const QStringList lines =
      QString::fromLocal8Bit(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return lines.isEmpty() ? std::string() : lines.back().trimmed().toStdString();
}

}  // namespace

QtProgramLauncher::QtProgramLauncher() : opener_(DesktopOpener()) {}

LaunchResult QtProgramLauncher::OpenFolder(const std::string& nativePath) {
  const QFileInfo folder(QFile::decodeName(nativePath.c_str()));
  if (!folder.isDir()) return {false, "The folder " + nativePath + " cannot be found."};
  const QString program = QStandardPaths::findExecutable(opener_);
  // An opener not found on the PATH still passes if its name is itself the path of an executable.
  if (program.isEmpty() && !QFileInfo(opener_).isExecutable()) {
    return {false, CannotOpen(nativePath, opener_, "did not start")};
  }
  // An absolute path never begins with "-", so no opener takes it for an option.
  const QString path = QDir::toNativeSeparators(folder.absoluteFilePath());

  // No parent: an opener still running when the program ends is left
  // running, not killed with it.
  auto* process = new QProcess;
  process->setProgram(program.isEmpty() ? opener_ : program);
  process->setArguments({path});
  process->setStandardOutputFile(QProcess::nullDevice());
  const QString opener = opener_;
  const std::shared_ptr<ProblemSink> sink = sink_;
  const std::shared_ptr<int> running = running_;
  auto tell = [sink](const std::string& problem) {
    // The sink is looked up when the problem occurs, so one set after the launch still hears of
    // it.
    if (*sink) (*sink)(problem);
  };
  QObject::connect(process, &QProcess::errorOccurred, process, [=](QProcess::ProcessError error) {
    // After other errors, such as a crash, finished still follows and counts down; doing it here
    // too would count twice.
    if (error != QProcess::FailedToStart) return;
    tell(CannotOpen(nativePath, opener, "did not start"));
    --*running;
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::finished, process, [=](int exitCode, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit || exitCode != 0) {
      const std::string said = LastErrorLine(*process);
      tell(CannotOpen(nativePath, opener,
                      "ended with a failure (exit code " + std::to_string(exitCode) + ")" +
                          (said.empty() ? std::string() : ": " + said)));
    }
    --*running;
    process->deleteLater();
  });
  // Counted before the start, since a failure may be signalled from within start() and count down
  // at once.
  ++*running;
  process->start(QIODevice::ReadOnly);
  return {true, {}};
}

}  // namespace quarro
