// The printer options dialog: the printer that report printing uses and the
// top and left margins of printed reports, in inches.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "platform/api/dialogs.h"
#include "platform/api/file_system.h"
#include "platform/api/regional_settings.h"
#include "report/print_rep.h"
#include "report/printer.h"
#include "settings/settings.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quarro {

class frmSelPrint final : public QDialog {
 public:
  // Works on the program's current printer and its one settings record; the
  // margins are written to the settings file when the dialog closes.
  frmSelPrint(Printers& printers, SettingsRec& settings, const RegionalSettings& regional, FileSystem& fs,
              std::string settingsPath, Dialogs& dialogs, QWidget* owner);

  // Every way of closing (OK, the frame's close button, Esc) ends here.
  void done(int result) override;

 private:
  void lstPrnt_Click();
  void cmdOK_Click();
  // The typed text is taken when the box is left and when the dialog
  // closes, so that any number can be typed through texts that are not yet
  // one ("0." on the way to "0.5").
  void ApplyMargin(QLineEdit* box, std::int64_t& margin);
  void ApplyMargins();
  // Says below the boxes why each refused margin was refused.
  void ShowRefusals();

  Printers& printers_;
  SettingsRec& settings_;
  const RegionalSettings& regional_;
  FileSystem& fs_;
  std::string settingsPath_;
  Dialogs& dialogs_;
  std::int64_t openingTop_;
  std::int64_t openingLeft_;
  int whyHeight_ = 0;  // pixels the dialog grew by to show lblMarginWhy

  QLabel* Label1;
  QListWidget* lstPrnt;
  QLabel* Label3;
  QLabel* Label2;
  QPushButton* cmdOK;
  QLabel* Label6;
  QLabel* Label4;
  QLineEdit* txtLeftMarg;
  QLabel* Label5;
  QLineEdit* txtTopMarg;
  QLabel* lblMarginWhy;
};

// "Printer &Options": shows frmSelPrint modally over `owner` and, once it is
// closed, reports the current printer and both margins in the status line.
void ShowPrinterOptions(QWidget* owner, Printers& printers, SettingsRec& settings, const RegionalSettings& regional,
                        FileSystem& fs, const std::string& settingsPath, Dialogs& dialogs, const StatusSink& setStatus);

}  // namespace quarro
