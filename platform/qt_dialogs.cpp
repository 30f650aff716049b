/*
 * Puts messages, questions and file choices on the screen and blocks the caller until the user has
 * answered. Text comes in as strings in the local 8-bit encoding, and chosen paths go back in the
 * same one, made absolute. Saving and opening run through one shared routine, which turns the
 * caller's filter into Qt's form and keeps the last accepted name per filter. A cancelled dialog
 * comes back as nullopt.
 */
#include "platform/qt_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QStringList>
#include <QTreeView>

namespace quarro {
namespace {

QString Text(std::string_view s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

// The toolkit's own file dialog starts small, with its name column cut to a
// few letters: give it room, and its columns widths to read them by.
void MakeColumnsReadable(QFileDialog& dialog) {
  dialog.resize(dialog.size().expandedTo(QSize(780, 480)));
  // Found by the object name Qt gives its details view; without such a child only the size
  // changes.
  auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (details == nullptr) return;
  QHeaderView* header = details->header();
  header->setMinimumSectionSize(80);
  header->resizeSection(0, 340);
  for (int column = 1; column < header->count(); ++column) header->resizeSection(column, 110);
}

}  // namespace

QString QtFileFilter(std::string_view filter) {
  const QStringList parts = Text(filter).split(QLatin1Char('|'));
  QStringList filters;
  // "Reports|*.rpt; *.txt|All|*" splits into four parts and gives "Reports (*.rpt *.txt);;All
  // (*)". A last description without patterns has no partner at i + 1 and is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
    // Both values go in with one call, so a "%2" inside a description stays as it is.
    filters << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.join(QLatin1Char(' ')));
  }
  return filters.join(QStringLiteral(";;"));
}

void QtDialogs::Message(std::string_view text) {
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kMessageTitle), Text(text), QMessageBox::Ok, owner_);
  box.exec();
}

Answer QtDialogs::AskYesNo(std::string_view text, Answer preferred) {
  QMessageBox box(QMessageBox::Question, QString::fromLatin1(kMessageTitle), Text(text),
                  QMessageBox::Yes | QMessageBox::No, owner_);
  box.setDefaultButton(preferred == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
  // Anything but Yes counts as No, closing the box included, even when Yes is preferred.
  return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

std::optional<FileChoice> QtDialogs::SaveFile(const FileDialogRequest& request) { return RunFileDialog(request, true); }

std::optional<FileChoice> QtDialogs::OpenFile(const FileDialogRequest& request) {
  return RunFileDialog(request, false);
}

std::optional<std::string> QtDialogs::ChooseFolder(const std::string& title, const std::string& initialFolder) {
  const QString folder = QFileDialog::getExistingDirectory(owner_, Text(title), Text(initialFolder));
  if (folder.isEmpty()) return std::nullopt;
  return QFileInfo(folder).absoluteFilePath().toLocal8Bit().toStdString();
}

std::optional<FileChoice> QtDialogs::RunFileDialog(const FileDialogRequest& request, bool save) {
  QFileDialog dialog(owner_, Text(request.title), Text(request.initialFolder), QtFileFilter(request.filter));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // A report of the same name is replaced without a question.
  if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(Text(request.defaultExtension));
  // Saving and opening share the entry, as the key is the filter alone. The first use creates an
  // empty one, and the reference stays valid while other entries are added.
  std::string& lastName = lastNames_[request.filter];
  const std::string& initialName = request.initialName.empty() ? lastName : request.initialName;
  if (!initialName.empty()) dialog.selectFile(Text(initialName));
  MakeColumnsReadable(dialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  const QFileInfo chosen(files.first());
  // Reached only after a choice was accepted, so cancelling keeps the earlier name.
  lastName = chosen.fileName().toLocal8Bit().toStdString();
  return FileChoice{chosen.absoluteFilePath().toLocal8Bit().toStdString(),
                    chosen.fileName().toLocal8Bit().toStdString()};
}

}  // namespace quarro
