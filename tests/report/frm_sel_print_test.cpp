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
#include "platform/system_file_system.h"
#include "report/frm_sel_print.h"
#include "tests/report/print_doubles.h"
#include "tests/report/qt_print_to.h"
#include "tests/support/temp_tree.h"

namespace quarro::test {
namespace {

class FrmSelPrintTest : public ::testing::Test {
 protected:
  FrmSelPrintTest() {
    settings.topMargin = 5000;
    settings.leftMargin = 10000;
  }
  std::string SettingsPath() const { return dir.Path("bstr.bin"); }
  SystemFileSystem files;

  template <typename W>
  static W* Control(QWidget& dialog, const char* name) {
    W* widget = dialog.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  static bool ShowActive(QDialog& dialog) {
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    return QTest::qWaitForWindowActive(&dialog);
  }
  // Replaces the box's text key by key; with `leave`, Tab leaves the box.
  static void Type(QLineEdit* box, const char* text, bool leave = true) {
    box->setFocus();
    box->selectAll();
    if (*text == 0) {
      QTest::keyClick(box, Qt::Key_Delete);
    } else {
      QTest::keyClicks(box, QString::fromLatin1(text));
    }
    if (leave) QTest::keyClick(box, Qt::Key_Tab);
  }
  // Whether the box shows all of its text: the start at its left edge, the
  // end at its right.
  static bool ShowsWhole(QLineEdit* box) {
    const int middle = box->height() / 2;
    return box->cursorPositionAt(QPoint(1, middle)) == 0 &&
           box->cursorPositionAt(QPoint(box->width() - 2, middle)) == box->text().size();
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
  frmSelPrint dialog(printers, settings, regional, files, SettingsPath(), dialogs, nullptr);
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
  EXPECT_EQ(settings.topMargin, 5000);

  // Places are laid out in twips: the list at 120, 600, 3375 x 2010.
  const double perTwip = QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 1440.0;
  EXPECT_EQ(list->geometry(),
            QRect(qRound(120 * perTwip), qRound(600 * perTwip), qRound(3375 * perTwip), qRound(2010 * perTwip)));
}

TEST_F(FrmSelPrintTest, AnUnlistedCurrentPrinterSelectsNoRowAndFocusDoesNotChangeIt) {
  printers.SetCurrent("Gone Printer");
  frmSelPrint dialog(printers, settings, regional, files, SettingsPath(), dialogs, nullptr);
  auto* list = Control<QListWidget>(dialog, "lstPrnt");
  QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(list, &focusIn);
  EXPECT_TRUE(list->selectedItems().isEmpty());
  EXPECT_EQ(Control<QLabel>(dialog, "Label2")->text(), "Gone Printer");
  EXPECT_EQ(printers.Current(), "Gone Printer");
}

TEST_F(FrmSelPrintTest, AClickedRowIsTheCurrentPrinterAtOnce) {
  frmSelPrint dialog(printers, settings, regional, files, SettingsPath(), dialogs, nullptr);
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

// Typed key by key: the rule runs when the box is left, so every number
// can be typed through texts that are not numbers yet.
TEST_F(FrmSelPrintTest, TypedMarginsAreTakenWhenTheBoxIsLeft) {
  frmSelPrint dialog(printers, settings, regional, files, SettingsPath(), dialogs, nullptr);
  ASSERT_TRUE(ShowActive(dialog));
  auto* top = Control<QLineEdit>(dialog, "txtTopMarg");
  auto* left = Control<QLineEdit>(dialog, "txtLeftMarg");

  struct Case {
    const char* typed;
    const char* shown;    // once the box is left
    std::int64_t stored;  // topMargin afterwards
  };
  const std::vector<Case> cases{
      {"0.5", "0.5", 5000}, {"1.25", "1.25", 12500}, {"1.", "1", 10000}, {"1.50", "1.5", 15000}, {"007", "7", 70000}};
  for (const Case& c : cases) {
    Type(top, c.typed, false);
    EXPECT_EQ(top->text(), c.typed);  // nothing is rewritten while typing
    QTest::keyClick(top, Qt::Key_Tab);
    EXPECT_FALSE(top->hasFocus());
    EXPECT_EQ(top->text(), c.shown) << c.typed;
    EXPECT_EQ(settings.topMargin, c.stored) << c.typed;
  }

  // Still being typed when the dialog closes: taken as well.
  Type(left, "0.75", false);
  dialog.close();
  EXPECT_EQ(left->text(), "0.75");
  EXPECT_EQ(settings.leftMargin, 7500);
}

// A margin that is no number, or that leaves nothing of the page to print
// on, is refused where it can be seen; the stored margin stays.
TEST_F(FrmSelPrintTest, AWrongMarginIsMarkedAndNotStored) {
  frmSelPrint dialog(printers, settings, regional, files, SettingsPath(), dialogs, nullptr);
  ASSERT_TRUE(ShowActive(dialog));
  auto* top = Control<QLineEdit>(dialog, "txtTopMarg");
  auto* left = Control<QLineEdit>(dialog, "txtLeftMarg");

  struct Case {
    QLineEdit* box;
    const char* typed;
    const char* why;
  };
  auto* why = Control<QLabel>(dialog, "lblMarginWhy");
  const int height = dialog.height();
  EXPECT_FALSE(why->isVisible());
  const std::vector<Case> cases{{left, "0,75", "Not a number of inches. The margin stays 1''."},
                                {left, "8", "leaves nothing of the page to print on"},  // 8 inches across
                                {left, "-1", "-1'' puts the start of every line off the page"},
                                {top, "150", "leaves nothing of the page to print on"},
                                {top, "", "Not a number of inches. The margin stays 0.5''."}};
  for (const Case& c : cases) {
    Type(c.box, c.typed);
    EXPECT_EQ(c.box->text(), c.typed);
    EXPECT_TRUE(c.box->property("refused").toBool()) << c.typed;
    EXPECT_TRUE(c.box->toolTip().contains(QString::fromLatin1(c.why))) << c.box->toolTip().toStdString();
    EXPECT_FALSE(c.box->styleSheet().isEmpty());
    // Said in the dialog itself, under the boxes, for the box it concerns.
    const QString label = c.box == left ? QStringLiteral("Left: ") : QStringLiteral("Top: ");
    EXPECT_TRUE(why->isVisible()) << c.typed;
    EXPECT_TRUE(why->text().contains(label + c.box->toolTip())) << why->text().toStdString();
    EXPECT_GE(why->y(), left->geometry().bottom());
    EXPECT_LE(why->geometry().bottom(), dialog.height());
  }
  EXPECT_EQ(settings.leftMargin, 10000);
  EXPECT_EQ(settings.topMargin, 5000);

  // A number that fits takes the mark away; the reasons go with the last.
  Type(left, "7.5");
  EXPECT_FALSE(left->property("refused").toBool());
  EXPECT_TRUE(left->toolTip().isEmpty());
  EXPECT_EQ(settings.leftMargin, 75000);
  EXPECT_FALSE(why->text().contains(QStringLiteral("Left: ")));
  Type(top, "0.25");
  EXPECT_FALSE(why->isVisible());
  EXPECT_EQ(dialog.height(), height);
  dialog.close();
  EXPECT_EQ(settings.topMargin, 2500);
}

// Every margin the boxes take, and one the settings file held, shows with
// all its digits: none is cut at the front or the back.
TEST_F(FrmSelPrintTest, AMarginShowsWhole) {
  settings.topMargin = -12346;  // as a settings file may hold it
  frmSelPrint dialog(printers, settings, regional, files, SettingsPath(), dialogs, nullptr);
  ASSERT_TRUE(ShowActive(dialog));
  auto* top = Control<QLineEdit>(dialog, "txtTopMarg");
  auto* left = Control<QLineEdit>(dialog, "txtLeftMarg");
  EXPECT_EQ(top->text(), "-1.2346");
  EXPECT_TRUE(ShowsWhole(top));

  struct Case {
    QLineEdit* box;
    const char* typed;
    const char* shown;
  };
  for (const Case& c :
       {Case{left, "1.23456", "1.2346"}, Case{left, "7.99994", "7.9999"}, Case{top, "10.48888", "10.4889"}}) {
    Type(c.box, c.typed);
    EXPECT_EQ(c.box->text(), c.shown);
    EXPECT_FALSE(c.box->property("refused").toBool()) << c.typed;
    EXPECT_TRUE(ShowsWhole(c.box)) << c.shown;
  }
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
  ShowPrinterOptions(nullptr, printers, settings, regional, files, SettingsPath(), dialogs,
                     [&](std::string_view s) { statuses.emplace_back(s); });

  EXPECT_TRUE(interacted);
  EXPECT_EQ(printers.Current(), "Print to PDF File");
  EXPECT_EQ(statuses, std::vector<std::string>{"Current Printer is Print to PDF File, Top = 0.75'', Left = 1''"});
  const SettingsRec reread = LoadSettings(files, SettingsPath());
  EXPECT_EQ(reread.topMargin, 7500);
  EXPECT_EQ(reread.leftMargin, 10000);
  EXPECT_EQ(reread.soundOn, 1);
  EXPECT_EQ(ReadFileBytes(SettingsPath()).substr(17), "reserved");
  EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace quarro::test
