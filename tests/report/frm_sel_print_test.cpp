// The printer options dialog, offscreen.
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fixed_us_settings.h"
#include "report/frm_sel_print.h"
#include "tests/report/print_doubles.h"
#include "tests/report/qt_print_to.h"
#include "tests/support/temp_tree.h"

namespace quarro::test {
namespace {

class FrmSelPrintTest : public ::testing::Test {
 protected:
  FrmSelPrintTest() {
    settings.TopMarg = 5000;
    settings.LeftMarg = 10000;
  }
  std::string SettingsPath() const { return dir.Path("bstr.bin"); }

  template <typename W>
  static W* Control(QWidget& dialog, const char* name) {
    W* widget = dialog.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  static void ClickRow(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }

  TempTree dir;
  FakePrinters printers{{"Laser A", "Ink B", "Print to PDF File"}, "Ink B"};
  SettingsRec settings;
  FixedUsSettings regional;
  ScriptedDialogs dialogs;
};

TEST_F(FrmSelPrintTest, OpensOnTheCurrentPrinterAndTheStoredMargins) {
  frmSelPrint dialog(printers, settings, regional, SettingsPath(), dialogs, nullptr);
  EXPECT_EQ(dialog.windowTitle(), " Quarro's Printer Selection");
  EXPECT_EQ(Control<QLabel>(dialog, "Label1")->text(), "Select Printer");
  EXPECT_EQ(Control<QLabel>(dialog, "Label3")->text(), "Selected:");
  EXPECT_EQ(Control<QLabel>(dialog, "Label6")->text(), " Select Margins Using Inches");
  EXPECT_EQ(Control<QLabel>(dialog, "Label4")->text(), "Left");
  EXPECT_EQ(Control<QLabel>(dialog, "Label5")->text(), "Top");
  EXPECT_EQ(Control<QPushButton>(dialog, "cmdOK")->text(), "OK");
  auto* list = Control<QListWidget>(dialog, "lstPrnt");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(2)->text(), "Print to PDF File");
  ASSERT_EQ(list->selectedItems().size(), 1);
  EXPECT_EQ(list->row(list->selectedItems().front()), 1);
  EXPECT_EQ(Control<QLabel>(dialog, "Label2")->text(), "Ink B");
  EXPECT_EQ(Control<QLineEdit>(dialog, "txtTopMarg")->text(), "0.5");
  EXPECT_EQ(Control<QLineEdit>(dialog, "txtLeftMarg")->text(), "1");
  EXPECT_EQ(settings.TopMarg, 5000);

  // Places are laid out in twips: the list at 120, 600, 3375 x 2010.
  const double perTwip = QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 1440.0;
  EXPECT_EQ(list->geometry(),
            QRect(qRound(120 * perTwip), qRound(600 * perTwip), qRound(3375 * perTwip), qRound(2010 * perTwip)));
}

TEST_F(FrmSelPrintTest, AnUnlistedCurrentPrinterSelectsNoRowAndFocusDoesNotChangeIt) {
  printers.SetCurrent("Gone Printer");
  frmSelPrint dialog(printers, settings, regional, SettingsPath(), dialogs, nullptr);
  auto* list = Control<QListWidget>(dialog, "lstPrnt");
  QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(list, &focusIn);
  EXPECT_TRUE(list->selectedItems().isEmpty());
  EXPECT_EQ(Control<QLabel>(dialog, "Label2")->text(), "Gone Printer");
  EXPECT_EQ(printers.Current(), "Gone Printer");
}

TEST_F(FrmSelPrintTest, AClickedRowIsTheCurrentPrinterAtOnce) {
  frmSelPrint dialog(printers, settings, regional, SettingsPath(), dialogs, nullptr);
  dialog.show();
  auto* list = Control<QListWidget>(dialog, "lstPrnt");
  ClickRow(list, 0);
  EXPECT_EQ(printers.Current(), "Laser A");
  EXPECT_EQ(Control<QLabel>(dialog, "Label2")->text(), "Laser A");
  QTest::keyClick(list, Qt::Key_Down);  // the keyboard selects as well
  EXPECT_EQ(printers.Current(), "Ink B");
  QTest::mouseClick(Control<QPushButton>(dialog, "cmdOK"), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(printers.Current(), "Ink B");
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));  // no margin changed, nothing written
}

TEST_F(FrmSelPrintTest, MarginBoxesStoreNumbersAndIgnoreTheRest) {
  frmSelPrint dialog(printers, settings, regional, SettingsPath(), dialogs, nullptr);
  dialog.show();
  auto* top = Control<QLineEdit>(dialog, "txtTopMarg");
  auto* left = Control<QLineEdit>(dialog, "txtLeftMarg");

  top->setText("1.50");  // pasted whole
  EXPECT_EQ(top->text(), "1.5");
  EXPECT_EQ(settings.TopMarg, 15000);

  left->clear();
  QTest::keyClicks(left, "2.");  // the typed decimal sign is taken away again
  EXPECT_EQ(left->text(), "2");
  EXPECT_EQ(settings.LeftMarg, 20000);

  left->selectAll();
  QTest::keyClicks(left, "x");
  EXPECT_EQ(left->text(), "x");
  EXPECT_EQ(settings.LeftMarg, 20000);
  left->clear();
  EXPECT_EQ(settings.LeftMarg, 20000);
}

// "Printer &Options" end to end: a row clicked and a margin typed, then the
// dialog closed through its frame.
TEST_F(FrmSelPrintTest, ClosingKeepsTheChoiceStoresTheMarginsAndReportsThem) {
  const std::string stored = std::string("\x01", 1) + std::string(16, '\0') + "reserved";
  WriteFileBytes(SettingsPath(), stored);
  std::vector<std::string> statuses;
  bool interacted = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    ClickRow(Control<QListWidget>(*dialog, "lstPrnt"), 2);
    Control<QLineEdit>(*dialog, "txtTopMarg")->setText("0.75");
    interacted = true;
    dialog->close();
  });
  ShowPrinterOptions(nullptr, printers, settings, regional, SettingsPath(), dialogs,
                     [&](std::string_view s) { statuses.emplace_back(s); });

  EXPECT_TRUE(interacted);
  EXPECT_EQ(printers.Current(), "Print to PDF File");
  EXPECT_EQ(statuses, std::vector<std::string>{"Current Printer is Print to PDF File, Top = 0.75'', Left = 1''"});
  const SettingsRec reread = LoadSettings(SettingsPath());
  EXPECT_EQ(reread.TopMarg, 7500);
  EXPECT_EQ(reread.LeftMarg, 10000);
  EXPECT_EQ(reread.SoundFlag, 1);
  EXPECT_EQ(ReadFileBytes(SettingsPath()).substr(17), "reserved");
  EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace quarro::test
