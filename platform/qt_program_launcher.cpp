#include "platform/qt_program_launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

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

}  // namespace

QtProgramLauncher::QtProgramLauncher() : opener_(DesktopOpener()) {}

LaunchResult QtProgramLauncher::OpenFolder(const std::string& nativePath) {
  const QFileInfo folder(QFile::decodeName(nativePath.c_str()));
  if (!folder.isDir()) return {false, "The folder " + nativePath + " cannot be found."};
  // An absolute path never begins with "-", so no opener takes it for an option.
  const QString path = QDir::toNativeSeparators(folder.absoluteFilePath());
  if (!QProcess::startDetached(opener_, {path})) {
    return {false, "The folder " + nativePath + " cannot be opened: " + opener_.toStdString() + " did not start."};
  }
  return {true, {}};
}

}  // namespace quarro
