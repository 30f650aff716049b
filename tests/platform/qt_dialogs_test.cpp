// Message boxes, file dialogs and the help window of the window program,
// offscreen.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/qt_dialogs.h"
#include "platform/qt_help_viewer.h"
#include "tests/support/temp_tree.h"

namespace quarro::test {
namespace {

// Runs `look` on the modal dialog as soon as it is up; `look` closes it.
void WhenUp(std::function<void(QWidget&)> look) {
  QTimer::singleShot(0, [look = std::move(look)] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    look(*modal);
  });
}

TEST(QtDialogsBoxes, EachKindHasItsIcon) {
  QtDialogs dialogs;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  WhenUp([&](QWidget& w) {
    icon = dynamic_cast<QMessageBox&>(w).icon();
    dynamic_cast<QMessageBox&>(w).button(QMessageBox::Ok)->click();
  });
  dialogs.Message("The folder /x cannot be found.");
  EXPECT_EQ(icon, QMessageBox::Warning);

  WhenUp([&](QWidget& w) {
    icon = dynamic_cast<QMessageBox&>(w).icon();
    dynamic_cast<QMessageBox&>(w).button(QMessageBox::No)->click();
  });
  EXPECT_EQ(dialogs.AskYesNo("Create New Data File Now?"), Answer::No);
  EXPECT_EQ(icon, QMessageBox::Question);
}

// The name chosen in one report dialog is offered by the next one that sets
// none, for as long as the program runs; the columns can be read.
TEST(QtDialogsFiles, TheLastChosenNameIsOfferedAndTheColumnsAreWide) {
  TempTree t;
  t.File("reports/week1.rpt", 10);
  QtDialogs dialogs;
  FileDialogRequest request;
  request.title = "Please Select A Report to Print";
  request.filter = "Quarro Report Files|*.rpt";
  request.defaultExtension = "rpt";
  request.initialFolder = t.Path("reports");

  QString offered = QStringLiteral("not looked at");
  int nameColumn = 0;
  WhenUp([&](QWidget& w) {
    auto& dialog = dynamic_cast<QFileDialog&>(w);
    offered = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    nameColumn = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))->header()->sectionSize(0);
    dialog.selectFile(QString::fromStdString(t.Path("reports/week1.rpt")));
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  const auto first = dialogs.OpenFile(request);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->title, "week1.rpt");
  EXPECT_EQ(offered, "");  // nothing chosen yet
  EXPECT_GE(nameColumn, 300);

  WhenUp([&](QWidget& w) {
    offered = w.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    dynamic_cast<QFileDialog&>(w).reject();
  });
  EXPECT_FALSE(dialogs.OpenFile(request).has_value());
  EXPECT_EQ(offered, "week1.rpt");

  // A dialog that names its own file offers that one.
  request.initialName = "other.rpt";
  WhenUp([&](QWidget& w) {
    offered = w.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    dynamic_cast<QFileDialog&>(w).reject();
  });
  dialogs.SaveFile(request);
  EXPECT_EQ(offered, "other.rpt");
}

TEST(QtHelpWindow, OpensCentredOnTheWindowItWasAskedFrom) {
  QWidget main;
  main.setGeometry(400, 250, 700, 500);
  main.show();
  QApplication::setActiveWindow(&main);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

  QtHelpViewer help;
  help.ShowContents(QUARRO_ASSETS_DIR "/quarro.hlp");
  ASSERT_NE(help.Window(), nullptr);
  const QPoint offset = help.Window()->geometry().center() - main.frameGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();
  // The contents page lists the topics by their names only.
  const QString text = help.Browser()->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("Using Quarro 95")));
  EXPECT_FALSE(text.contains(QStringLiteral("(topic")));
}

// Esc closes the help wherever its focus is, the text or a button; the next
// request opens it again.
TEST(QtHelpWindow, EscapeClosesIt) {
  QtHelpViewer help;
  help.ShowContents(QUARRO_ASSETS_DIR "/quarro.hlp");
  QWidget* window = help.Window();
  ASSERT_NE(window, nullptr);
  for (QWidget* focus :
       {static_cast<QWidget*>(help.Browser()), static_cast<QWidget*>(window->findChild<QPushButton*>())}) {
    ASSERT_NE(focus, nullptr);
    help.ShowTopic(QUARRO_ASSETS_DIR "/quarro.hlp", 2);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    focus->setFocus();
    ASSERT_TRUE(window->isVisible());
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible()) << focus->metaObject()->className();
  }
}

}  // namespace
}  // namespace quarro::test
