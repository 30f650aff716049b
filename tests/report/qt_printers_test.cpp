// The system's printers through Qt and the PDF entry.
#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QFontInfo>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt_dialogs.h"
#include "report/print_commands.h"
#include "report/qt_print_progress.h"
#include "report/qt_printers.h"
#include "tests/report/print_doubles.h"
#include "tests/report/qt_print_to.h"
#include "tests/support/temp_tree.h"

namespace quarro::test {
namespace {

// Each test gets its own folder holding a short report, and collects what the print command
// reports through three channels: message boxes in dialogs, status texts and sound cues. Tests
// that need no progress dialog go through PrintCurrent; the others build their own ReportCommands.
class QtPrintersTest : public ::testing::Test {
 protected:
  // A header, a blank line and one item: enough for exactly one page, which the last-page cancel
  // test relies on.
  QtPrintersTest() { WriteFileBytes(dir.Path("changes.rpt"), "Disk Activity on c: Since today\r\n \r\nIn c:\\\r\n"); }
  void PrintCurrent(QtPrinters& printers) {
    ReportCommands commands(
        printers, dialogs, settings, dir.Root() + "/", [this](std::string_view s) { statuses.emplace_back(s); },
        [this](std::string_view wav) { cues.emplace_back(wav); });
    commands.PrintCurrentReport(dir.Path("changes.rpt"), "changes.rpt");
  }

  TempTree dir;
  ScriptedDialogs dialogs;
  SettingsRec settings;
  std::vector<std::string> statuses;
  std::vector<std::string> cues;
};

TEST_F(QtPrintersTest, TheInstalledPrintersComeFirstThenThePdfEntry) {
  QtPrinters printers(dialogs, dir.Root());
  const std::vector<std::string> names = printers.DeviceNames();
  // The extra one is the PDF entry, so the list has a first name even on a machine without
  // printers.
  ASSERT_EQ(names.size(), static_cast<std::size_t>(QPrinterInfo::availablePrinterNames().size()) + 1);
  EXPECT_EQ(names.back(), kPdfPrinterName);
  const std::string systemDefault = QPrinterInfo::defaultPrinterName().toStdString();
  // With no system default the first name is current; where no printer is installed, that is the
  // PDF entry itself.
  EXPECT_EQ(printers.Current(), systemDefault.empty() ? names.front() : systemDefault);
  EXPECT_NE(std::find(names.begin(), names.end(), printers.Current()), names.end());
}

TEST_F(QtPrintersTest, TheReportFontIsArialOrItsMetricTwin) {
  UseArialSubstitute();
  const QString family = QFontInfo(QFont(QStringLiteral("arial"))).family();
  EXPECT_TRUE(family == QStringLiteral("Arial") || family == QStringLiteral("Liberation Sans")) << family.toStdString();
  // Arial's 10 point line is 2355/2048 em (ascent, descent and leading).
  const auto job = OpenPdfJob(dir.Path("metrics.pdf"));
  // Heights are in twips, 20 to the point, so 10 points are 200 twips and the line is about 230.
  // The tolerance of 2 twips leaves room for rounding in the font metrics.
  EXPECT_NEAR(job->LineHeight(), 2355.0 / 2048.0 * 200.0, 2.0);
  // The job was opened only to be measured, so it is dropped rather than written.
  job->KillDoc();
}

TEST_F(QtPrintersTest, ThePdfEntryAsksForItsFileAndWritesIt) {
  QtPrinters printers(dialogs, dir.Root());
  printers.SetCurrent(kPdfPrinterName);
  // The answer has to be queued before printing, because the save question is asked and answered
  // inside PrintCurrent.
  dialogs.saveAnswers.push_back(FileChoice{dir.Path("out.pdf"), "out.pdf"});
  PrintCurrent(printers);

  ASSERT_EQ(dialogs.saveRequests.size(), 1u);
  EXPECT_EQ(dialogs.saveRequests[0].title, "Print to PDF File");
  EXPECT_EQ(dialogs.saveRequests[0].filter, "PDF Files|*.pdf");
  EXPECT_EQ(dialogs.saveRequests[0].defaultExtension, "pdf");
  EXPECT_EQ(dialogs.saveRequests[0].initialFolder, dir.Root());
  EXPECT_EQ(dialogs.saveRequests[0].initialName, "changes.pdf");
  EXPECT_EQ(ReadFileBytes(dir.Path("out.pdf")).substr(0, 5), "%PDF-");
  // The status names the chosen file after the entry's name, where an ordinary printer shows its
  // device name alone.
  EXPECT_EQ(statuses, std::vector<std::string>{"Report Printed on Print to PDF File: " + dir.Path("out.pdf")});
  EXPECT_TRUE(dialogs.messages.empty());
}

// The name is asked in the real save dialog before any progress exists: a
// person may take their time over it, and the dialog still answers.
TEST_F(QtPrintersTest, TheSaveDialogMayStayOpenAndNoProgressShowsOverIt) {
  QWidget window;
  window.resize(640, 480);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QtDialogs real(&window);
  QtPrinters printers(real, dir.Root());
  printers.SetCurrent(kPdfPrinterName);
  ReportCommands commands(
      printers, real, settings, dir.Root() + "/", [this](std::string_view s) { statuses.emplace_back(s); },
      [this](std::string_view wav) { cues.emplace_back(wav); });
  // The progress gets the window as its parent, which is what lets the search below find it among
  // the window's children.
  commands.ShowProgressWith([&window] { return std::make_unique<QtPrintProgress>(&window); });

  bool named = false;
  bool progressShown = false;
  bool stillAnswering = false;
  // Counts only visible dialogs: one that exists but is still hidden does not fail the test.
  auto anyProgressShown = [&window] {
    const QList<QProgressDialog*> all = window.findChildren<QProgressDialog*>();
    return std::any_of(all.begin(), all.end(), [](const QProgressDialog* p) { return p->isVisible(); });
  };
  // Queued before the blocking print call below, this runs inside the save dialog's own event
  // loop. Failing the ASSERT leaves only the lambda, so named stays false and the check after
  // printing reports it too.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // qWait keeps handling events, so a progress dialog waiting on a timer would get its chance to
    // appear during these five seconds.
    QTest::qWait(5000);  // the name takes a while
    progressShown = anyProgressShown();
    stillAnswering = QApplication::activeModalWidget() == dialog;
    // This is the object name of the line edit in Qt's own file dialog; a native dialog would have
    // no such child. The bare name lands in the dialog's current folder, expected to be the test
    // folder.
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("slow.pdf"));
    // QFileDialog declares accept as protected, so it is invoked by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
    named = true;
  });
  commands.PrintCurrentReport(dir.Path("changes.rpt"), "changes.rpt");

  EXPECT_TRUE(named);
  EXPECT_FALSE(progressShown);
  EXPECT_TRUE(stillAnswering);
  EXPECT_EQ(ReadFileBytes(dir.Path("slow.pdf")).substr(0, 5), "%PDF-");
  EXPECT_EQ(statuses, std::vector<std::string>{"Report Printed on Print to PDF File: " + dir.Path("slow.pdf")});
  EXPECT_TRUE(cues.empty());
}

// Only the last extension is replaced, so c.2026.rpt keeps its .2026. A name whose only dot comes
// first counts as having no extension and gets .pdf added.
TEST(PdfNameTest, TheReportsNameWithPdfInPlaceOfItsExtension) {
  EXPECT_EQ(PdfNameFor("changes.rpt"), "changes.pdf");
  EXPECT_EQ(PdfNameFor("c.2026.rpt"), "c.2026.pdf");
  EXPECT_EQ(PdfNameFor("noext"), "noext.pdf");
  EXPECT_EQ(PdfNameFor(".rpt"), ".rpt.pdf");
}

// The progress dialog, with its Cancel button clicked as page 3 begins.
class CancellingProgress final : public PrintProgress {
 public:
  // The labels belong to the test, since the progress itself is handed over as a unique_ptr and
  // may be gone when they are checked.
  explicit CancellingProgress(std::vector<QString>& labels) : labels_(labels) {}
  bool PageStarted(int pageNo, int aboutPages) override {
    // The real dialog is told first, so the label read next is already the one for this page.
    const bool goOn = shown_.PageStarted(pageNo, aboutPages);
    labels_.push_back(shown_.Dialog().labelText());
    EXPECT_TRUE(shown_.Dialog().isVisible());
    if (pageNo == 3) {
      auto* cancel = shown_.Dialog().findChild<QPushButton*>();
      EXPECT_NE(cancel, nullptr);
      if (cancel != nullptr) QTest::mouseClick(cancel, Qt::LeftButton);
      // goOn was taken before the click, so the dialog is asked again to learn its answer after
      // the cancel. This goes straight to shown_ and adds no second label for page 3.
      return shown_.PageStarted(pageNo, aboutPages);
    }
    return goOn;
  }

 private:
  QtPrintProgress shown_{nullptr};
  std::vector<QString>& labels_;
};

TEST_F(QtPrintersTest, CancelInTheProgressDialogLeavesNoPdf) {
  std::string report = "Disk Activity on c: Since today\r\n";
  // 300 items take at least four pages, so the cancel on page 3 comes with pages still to print.
  for (int i = 0; i < 300; ++i) report += ".   Added f" + std::to_string(i) + ".txt (.1K)\r\n";
  WriteFileBytes(dir.Path("changes.rpt"), report);
  QtPrinters printers(dialogs, dir.Root());
  printers.SetCurrent(kPdfPrinterName);
  dialogs.saveAnswers.push_back(FileChoice{dir.Path("out.pdf"), "out.pdf"});
  std::vector<QString> labels;
  ReportCommands commands(
      printers, dialogs, settings, dir.Root() + "/", [this](std::string_view s) { statuses.emplace_back(s); },
      [this](std::string_view wav) { cues.emplace_back(wav); });
  commands.ShowProgressWith([&labels] { return std::make_unique<CancellingProgress>(labels); });
  commands.PrintCurrentReport(dir.Path("changes.rpt"), "changes.rpt");

  ASSERT_EQ(labels.size(), 3u);  // page 3 was the last one begun
  // The temporary PDF job only supplies the line height, so that the estimate uses the same font
  // metrics as the printout. It is destroyed at the end of this statement without being ended, and
  // m.pdf must not exist afterwards.
  const int about = EstimatePages(dir.Path("changes.rpt"), 0, OpenPdfJob(dir.Path("m.pdf"))->LineHeight());
  EXPECT_GE(about, 4);
  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(labels[static_cast<std::size_t>(page) - 1],
              QStringLiteral("Printing page %1 of about %2").arg(page).arg(about));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.pdf")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("m.pdf")));
  // A cancel is answered by a sound and a status text, not by a message box.
  EXPECT_EQ(cues, std::vector<std::string>{"cxl.wav"});
  EXPECT_EQ(statuses, std::vector<std::string>{"Printing Canceled"});
  EXPECT_TRUE(dialogs.messages.empty());
}

// Cancel clicked while the last page is printed: the click reaches the
// dialog after the page began, and no PDF is written.
class CancelDuringTheLastPage final : public PrintProgress {
 public:
  bool PageStarted(int pageNo, int aboutPages) override {
    const bool goOn = shown_.PageStarted(pageNo, aboutPages);
    auto* cancel = shown_.Dialog().findChild<QPushButton*>();
    EXPECT_NE(cancel, nullptr);
    // The zero timer fires only when events are next handled, after this method has returned its
    // go-ahead. Using the button as context drops the click if the button is destroyed first.
    if (cancel != nullptr) QTimer::singleShot(0, cancel, &QPushButton::click);
    return goOn;
  }
  // With a single page PageStarted is not asked again, so the late click can stop the job only
  // through this answer.
  bool Sending() override { return shown_.Sending(); }

 private:
  QtPrintProgress shown_{nullptr};
};

TEST_F(QtPrintersTest, CancelDuringTheLastPageLeavesNoPdf) {
  QtPrinters printers(dialogs, dir.Root());
  printers.SetCurrent(kPdfPrinterName);
  dialogs.saveAnswers.push_back(FileChoice{dir.Path("out.pdf"), "out.pdf"});
  ReportCommands commands(
      printers, dialogs, settings, dir.Root() + "/", [this](std::string_view s) { statuses.emplace_back(s); },
      [this](std::string_view wav) { cues.emplace_back(wav); });
  commands.ShowProgressWith([] { return std::make_unique<CancelDuringTheLastPage>(); });
  commands.PrintCurrentReport(dir.Path("changes.rpt"), "changes.rpt");  // one page
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.pdf")));
  EXPECT_EQ(cues, std::vector<std::string>{"cxl.wav"});
  EXPECT_EQ(statuses, std::vector<std::string>{"Printing Canceled"});
}

TEST_F(QtPrintersTest, CancellingThePdfFileNamePrintsNothing) {
  QtPrinters printers(dialogs, dir.Root());
  printers.SetCurrent(kPdfPrinterName);
  PrintCurrent(printers);  // no answer: the save dialog is cancelled
  EXPECT_EQ(dialogs.saveRequests.size(), 1u);
  EXPECT_EQ(cues, std::vector<std::string>{"cxl.wav"});
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(statuses, std::vector<std::string>{"Printing Canceled"});
  // Counting every entry also catches a partial file left under some other name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), {}), 1);  // the report alone
}

TEST_F(QtPrintersTest, AKilledPdfJobLeavesNoFileAndAnOldFileAsItWas) {
  WriteFileBytes(dir.Path("old.pdf"), "the old file");
  // The same killed job runs over an existing file and over a new name: the first must keep its
  // bytes, the second must not appear.
  for (const char* name : {"old.pdf", "new.pdf"}) {
    const auto job = OpenPdfJob(dir.Path(name));
    job->PrintLine("a first line");
    job->NewPage();
    job->PrintLine("a second page");
    job->KillDoc();
  }
  {
    // The inner scope destroys this job without EndDoc or KillDoc before the checks, so its
    // destructor alone has to leave no file.
    const auto dropped = OpenPdfJob(dir.Path("dropped.pdf"));
    dropped->PrintLine("a job never ended");
  }
  EXPECT_EQ(ReadFileBytes(dir.Path("old.pdf")), "the old file");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("new.pdf")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("dropped.pdf")));
}

TEST_F(QtPrintersTest, APrinterThatIsGoneGivesAPrinterError) {
  QtPrinters printers(dialogs, dir.Root());
  // Selecting an unknown name raises nothing here; the failure comes when printing and ends as a
  // message with its error number, not as an exception reaching the test.
  printers.SetCurrent("No Such Printer");
  PrintCurrent(printers);
  EXPECT_EQ(dialogs.messages,
            std::vector<std::string>{"482 : Printer error: the printer is not installed (No Such Printer)"});
  EXPECT_TRUE(statuses.empty());
}

}  // namespace
}  // namespace quarro::test
