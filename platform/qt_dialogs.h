// Message boxes and file dialogs of the window program, on Qt Widgets.
#pragma once

#include <QPointer>
#include <QString>
#include <map>
#include <string>
#include <string_view>

#include "platform/api/dialogs.h"

class QWidget;

namespace quarro {

class QtDialogs final : public Dialogs {
 public:
  explicit QtDialogs(QWidget* owner = nullptr) : owner_(owner) {}
  // The window the boxes and dialogs are modal to.
  void SetOwner(QWidget* owner) { owner_ = owner; }

  void Message(std::string_view text) override;
  Answer AskYesNo(std::string_view text, Answer preferred = Answer::Yes) override;
  std::optional<FileChoice> SaveFile(const FileDialogRequest& request) override;
  std::optional<FileChoice> OpenFile(const FileDialogRequest& request) override;
  std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialFolder) override;

 private:
  std::optional<FileChoice> RunFileDialog(const FileDialogRequest& request, bool save);

  QPointer<QWidget> owner_;
  // The name last chosen, by the dialog's filter.
  std::map<std::string, std::string> lastNames_;
};

// "Quarro Report Files|*.rpt" in Qt's form, "Quarro Report Files (*.rpt)":
// pairs of description and patterns, patterns separated by ";".
QString QtFileFilter(std::string_view filter);

}  // namespace quarro
