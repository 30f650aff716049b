// The system's printers through Qt and the PDF entry.
#include <QFont>
#include <QFontInfo>
#include <QPrinterInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "report/print_commands.h"
#include "report/qt_printers.h"
#include "tests/report/print_doubles.h"
#include "tests/report/qt_print_to.h"
#include "tests/support/temp_tree.h"

namespace quarro::test {
namespace {

class QtPrintersTest : public ::testing::Test {
 protected:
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
  ASSERT_EQ(names.size(), static_cast<std::size_t>(QPrinterInfo::availablePrinterNames().size()) + 1);
  EXPECT_EQ(names.back(), kPdfPrinterName);
  const std::string systemDefault = QPrinterInfo::defaultPrinterName().toStdString();
  EXPECT_EQ(printers.Current(), systemDefault.empty() ? names.front() : systemDefault);
  EXPECT_NE(std::find(names.begin(), names.end(), printers.Current()), names.end());
}

TEST_F(QtPrintersTest, TheReportFontIsArialOrItsMetricTwin) {
  UseArialSubstitute();
  const QString family = QFontInfo(QFont(QStringLiteral("arial"))).family();
  EXPECT_TRUE(family == QStringLiteral("Arial") || family == QStringLiteral("Liberation Sans")) << family.toStdString();
  // Arial's 10 point line is 2355/2048 em (ascent, descent and leading).
  const auto job = OpenPdfJob(dir.Path("metrics.pdf"));
  EXPECT_NEAR(job->LineHeight(), 2355.0 / 2048.0 * 200.0, 2.0);
  job->KillDoc();
}

TEST_F(QtPrintersTest, ThePdfEntryAsksForItsFileAndWritesIt) {
  QtPrinters printers(dialogs, dir.Root());
  printers.SetCurrent(kPdfPrinterName);
  dialogs.saveAnswers.push_back(FileChoice{dir.Path("out.pdf"), "out.pdf"});
  PrintCurrent(printers);

  ASSERT_EQ(dialogs.saveRequests.size(), 1u);
  EXPECT_EQ(dialogs.saveRequests[0].title, "Print to PDF File");
  EXPECT_EQ(dialogs.saveRequests[0].filter, "PDF Files|*.pdf");
  EXPECT_EQ(dialogs.saveRequests[0].defaultExtension, "pdf");
  EXPECT_EQ(dialogs.saveRequests[0].initialFolder, dir.Root());
  EXPECT_EQ(ReadFileBytes(dir.Path("out.pdf")).substr(0, 5), "%PDF-");
  EXPECT_EQ(statuses, std::vector<std::string>{"Report Printed on Print to PDF File"});
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(QtPrintersTest, CancellingThePdfFileNamePrintsNothing) {
  QtPrinters printers(dialogs, dir.Root());
  printers.SetCurrent(kPdfPrinterName);
  PrintCurrent(printers);  // no answer: the save dialog is cancelled
  EXPECT_EQ(dialogs.saveRequests.size(), 1u);
  EXPECT_EQ(cues, std::vector<std::string>{"cxl.wav"});
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(statuses.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), {}), 1);  // the report alone
}

TEST_F(QtPrintersTest, AKilledPdfJobLeavesNoFileAndAnOldFileAsItWas) {
  WriteFileBytes(dir.Path("old.pdf"), "the old file");
  for (const char* name : {"old.pdf", "new.pdf"}) {
    const auto job = OpenPdfJob(dir.Path(name));
    job->PrintLine("a first line");
    job->NewPage();
    job->PrintLine("a second page");
    job->KillDoc();
  }
  {
    const auto dropped = OpenPdfJob(dir.Path("dropped.pdf"));
    dropped->PrintLine("a job never ended");
  }
  EXPECT_EQ(ReadFileBytes(dir.Path("old.pdf")), "the old file");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("new.pdf")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("dropped.pdf")));
}

TEST_F(QtPrintersTest, APrinterThatIsGoneGivesAPrinterError) {
  QtPrinters printers(dialogs, dir.Root());
  printers.SetCurrent("No Such Printer");
  PrintCurrent(printers);
  EXPECT_EQ(dialogs.messages,
            std::vector<std::string>{"482 : Printer error: the printer is not installed (No Such Printer)"});
  EXPECT_TRUE(statuses.empty());
}

}  // namespace
}  // namespace quarro::test
