// The small parts of the window program: the program folder, the twips and
// the resize rule, the file filter in Qt's form, the preview lines, and the
// services the window is wired with.
#include <gtest/gtest.h>
#include <QColor>
#include <QSignalSpy>
#include <QWidget>

#include "platform/drives.h"
#include "platform/posix_file_system.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_regional_settings.h"
#include "platform/recording_help_viewer.h"
#include "platform/recording_program_launcher.h"
#include "platform/recording_sound_player.h"
#include "platform/scripted_dialogs.h"
#include "shell/preview_model.h"
#include "shell/services.h"
#include "tests/report/print_doubles.h"
#include "tests/support/temp_tree.h"

namespace quarro {
namespace {

TEST(WindowGeometry, TwipsBecomePixelsAtTheScreensResolution) {
  const Twips at96(96);
  // A pixel at 96 to the inch is 15 twips, so 8460 / 15 gives 564 exactly, and FromPx takes the
  // same number back below.
  EXPECT_EQ(at96.Px(1440), 96);
  EXPECT_EQ(at96.Px(8460), 564);
  // 7 / 15 is 0.47 of a pixel and rounds down to nothing; 8 is the first count of twips that
  // yields a pixel.
  EXPECT_EQ(at96.Px(7), 0);
  EXPECT_EQ(at96.Px(8), 1);  // 0.53 pixel rounds up
  EXPECT_EQ(at96.FromPx(564), 8460);
  const Twips at144(144);
  EXPECT_EQ(at144.Px(1575), 158);  // 157.5 rounds up
}

TEST(QtDialogsFilter, PairsOfDescriptionAndPatternsBecomeQtFilters) {
  EXPECT_EQ(QtFileFilter("Quarro Report Files|*.rpt").toStdString(), "Quarro Report Files (*.rpt)");
  // Fields alternate between description and patterns. Each pair becomes one filter, pairs are
  // joined by a double semicolon, and the semicolon between two patterns turns into a space.
  EXPECT_EQ(QtFileFilter("Reports|*.rpt|Text|*.txt;*.log").toStdString(), "Reports (*.rpt);;Text (*.txt *.log)");
  // An empty filter must stay empty and not become a pair of bare brackets.
  EXPECT_EQ(QtFileFilter("").toStdString(), "");
}

class PreviewLines : public ::testing::Test {
 protected:
  PreviewModel model;
  // Reads by way of the model's roles, as a view does, so it suits published rows; TextAt also
  // reaches lines that are still waiting.
  QString Shown(int row) const { return model.data(model.index(row), Qt::DisplayRole).toString(); }
};

TEST_F(PreviewLines, LinesReachTheViewWhenPublished) {
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  model.Append("Disk Activity on c:", std::nullopt);
  model.Append("     Added a.txt (.0K)", kColourAdded);
  // LineCount includes a line as soon as it is appended, while rowCount moves only on Publish.
  EXPECT_EQ(model.LineCount(), 2u);
  EXPECT_EQ(model.rowCount(), 0);

  model.Publish();
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(inserted.count(), 1);  // one insertion for the whole batch
  EXPECT_EQ(Shown(0), "Disk Activity on c:");
  EXPECT_EQ(Shown(1), "     Added a.txt (.0K)");
  // A line without a colour answers with an invalid variant, which leaves the view to its own text
  // colour.
  EXPECT_FALSE(model.data(model.index(0), Qt::ForegroundRole).isValid());
  EXPECT_EQ(model.data(model.index(1), Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 128));

  // With nothing waiting, Publish must not announce an insertion.
  model.Publish();
  EXPECT_EQ(inserted.count(), 1);
}

TEST_F(PreviewLines, BlankingKeepsTheCountAndClearingEmpties) {
  model.Append("one", kColourDeleted);
  model.Append("", std::nullopt);
  model.Append("three", kColourRedated);
  model.Publish();
  // Left unpublished so that Blank is tried on three shown lines and one waiting line together.
  model.Append("four, not yet shown", kColourResized);

  model.Blank();
  EXPECT_EQ(model.LineCount(), 4u);
  for (std::size_t i = 0; i < model.LineCount(); ++i) {
    EXPECT_EQ(model.TextAt(i), "") << i;
    EXPECT_EQ(model.ColourAt(i), std::nullopt) << i;
  }
  // Blanking has not dropped the waiting line: it still arrives as the fourth row, now empty.
  model.Publish();
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(Shown(3), "");

  // New lines after a blank start where the blank ones end.
  model.Append("five", std::nullopt);
  EXPECT_EQ(model.TextAt(4), "five");

  // At this point four rows are shown and "five" is still waiting; Clear has to drop both kinds.
  model.Clear();
  EXPECT_EQ(model.LineCount(), 0u);
  EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(PreviewLines, AMillionLinesKeepTheirTextsAndColours) {
  constexpr std::size_t kLines = 1'000'000;
  for (std::size_t i = 0; i < kLines; ++i) {
    // Odd lines are coloured and even ones are not, so the last line, 999999, has a colour and the
    // one before it has none.
    model.Append("     Added file" + std::to_string(i) + ".txt (.1K)",
                 i % 2 ? std::optional<Rgb>(kColourAdded) : std::nullopt);
    // Publishes at 0, 151, 302 and so on, so the rows arrive in many batches. The last of these
    // falls at 999922, which leaves 77 lines for the Publish after the loop.
    if (i % 151 == 0) model.Publish();
  }
  model.Publish();
  EXPECT_EQ(model.rowCount(), static_cast<int>(kLines));
  EXPECT_EQ(model.TextAt(kLines - 1), "     Added file999999.txt (.1K)");
  EXPECT_EQ(model.ColourAt(kLines - 1), kColourAdded);
  EXPECT_EQ(model.ColourAt(kLines - 2), std::nullopt);
  EXPECT_EQ(Shown(123456), "     Added file123456.txt (.1K)");
}

}  // namespace
}  // namespace quarro

namespace quarro::test {
namespace {

// Lets the test run without an event loop.
class NoEvents final : public EventPump {
 public:
  void LetEventsRun() override {}
};

TEST(Services, EachDoubleStandsInAndTheRestAreBuiltForReal) {
  TempTree home;
  TempTree mapped;
  // The drive map lies in the program folder and gives a letter and its root on a line.
  WriteFileBytes(home.Path("drives.txt"), "q=" + mapped.Root() + "\n");
  ScriptedDialogs dialogs;
  RecordingSoundPlayer sound;
  RecordingHelpViewer help;
  NoEvents pump;
  RecordingLauncher launcher;
  FakePrinters printers{{"Test Laser"}, "Test Laser"};
  int ended = 0;

  // The overrides hold plain pointers to the locals above, and endProgram refers to the local
  // counter. All of them are declared before the set and so outlive it.
  ServiceOverrides doubles;
  doubles.dialogs = &dialogs;
  doubles.sound = &sound;
  doubles.help = &help;
  doubles.pump = &pump;
  doubles.launcher = &launcher;
  doubles.printers = &printers;
  doubles.endProgram = [&ended] { ++ended; };
  const std::unique_ptr<ServiceSet> set = MakeServices(home.Root() + "/", std::move(doubles));
  const ShellServices& s = set->View();

  EXPECT_EQ(s.dataFolder, home.Root() + "/");
  EXPECT_EQ(s.dialogs, &dialogs);
  EXPECT_EQ(s.sound, &sound);
  EXPECT_EQ(s.help, &help);
  EXPECT_EQ(s.pump, &pump);
  EXPECT_EQ(s.launcher, &launcher);
  EXPECT_EQ(s.printers, &printers);
  s.endProgram();
  EXPECT_EQ(ended, 1);
  set->SetDialogOwner(nullptr);  // doubles have no owner to set

  // Left unset: the system's file system, its regional settings and its
  // drives, with those of the program folder's drive map.
  EXPECT_NE(dynamic_cast<PosixFileSystem*>(s.fs), nullptr);
  EXPECT_NE(dynamic_cast<const QtRegionalSettings*>(s.regional), nullptr);
  const Drive* q = FindDrive(s.drives, 'q');
  // Stops the test here, since the next line reads through the pointer.
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->root, mapped.Root());

  // A drive list of its own replaces the system's; the drive map's drives
  // still come over it.
  ServiceOverrides own;
  own.drives = std::vector<Drive>{Drive{'d', "d: [test]", mapped.Root()}};
  own.sound = &sound;
  own.printers = &printers;
  const std::unique_ptr<ServiceSet> second = MakeServices(home.Root() + "/", std::move(own));
  // One drive comes from the list given here and one, q, from the drive map, which follows it. The
  // check is an assertion because both entries are indexed next.
  ASSERT_EQ(second->View().drives.size(), 2u);
  EXPECT_EQ(second->View().drives[0].text, "d: [test]");
  EXPECT_EQ(second->View().drives[1].root, mapped.Root());
  EXPECT_NE(dynamic_cast<QtDialogs*>(second->View().dialogs), nullptr);
  // Left unset, endProgram is still filled in; it is checked for presence and not called.
  EXPECT_TRUE(second->View().endProgram);
}

}  // namespace
}  // namespace quarro::test
