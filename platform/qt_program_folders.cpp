#include "platform/qt_program_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace quarro {
namespace {

std::string Local(const QString& text) { return QFile::encodeName(text).toStdString(); }

std::string UserDataFolder() {
#if defined(_WIN32)
  // The roaming application data, where a Windows user's settings travel.
  const QString base = qEnvironmentVariable("APPDATA", QDir::homePath());
#else
  // $XDG_DATA_HOME, else ~/.local/share.
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
  return Local(QDir(base).filePath(QString::fromLatin1(kProgramFolderName)));
}

}  // namespace

ProgramFolders FindProgramFolders(const std::optional<std::string>& homeOption) {
  FolderClues clues;
  clues.programFolder = Local(QCoreApplication::applicationDirPath());
  clues.homeOption = homeOption;
  if (qEnvironmentVariableIsSet(kHomeVariable)) clues.homeVariable = Local(qEnvironmentVariable(kHomeVariable));
  clues.userDataFolder = UserDataFolder();
  ProgramFolders folders = ResolveProgramFolders(clues);
  // --home and QUARRO_HOME may be relative: they count from where the program starts.
  folders.dataPath = WithClosingSeparator(Local(QDir(QFile::decodeName(folders.dataPath.c_str())).absolutePath()));
  if (folders.source == DataFolderSource::UserFolder) MakePrivateFolder(folders.dataPath);
  return folders;
}

}  // namespace quarro
