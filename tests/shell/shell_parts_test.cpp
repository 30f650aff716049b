// The small parts of the window program: the program folder, the twips and
// the resize rule, the file filter in Qt's form, and the preview lines.
#include <QColor>
#include <QWidget>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/qt_dialogs.h"
#include "shell/home_path.h"
#include "shell/preview_model.h"
#include "shell/window_geometry.h"

namespace quarro {
namespace {

TEST(HomePath, EndsInExactlyOneSeparator) {
  const struct {
    const char* folder;
    const char* home;
  } cases[] = {
      {"/", "/"},                         // a root keeps its one separator
      {"/opt/quarro", "/opt/quarro/"},
      {"/opt/quarro/", "/opt/quarro/"},
      {"c:\\", "c:\\"},
      {"c:\\quarro", "c:\\quarro\\"},
      {"", "./"},
  };
  for (const auto& c : cases) EXPECT_EQ(HomePathOf(c.folder), c.home) << c.folder;
}

TEST(WindowGeometry, TwipsBecomePixelsAtTheScreensResolution) {
  const Twips at96(96);
  EXPECT_EQ(at96.Px(1440), 96);
  EXPECT_EQ(at96.Px(8460), 564);
  EXPECT_EQ(at96.Px(7), 0);
  EXPECT_EQ(at96.Px(8), 1);  // 0.53 pixel rounds up
  EXPECT_EQ(at96.FromPx(564), 8460);
  const Twips at144(144);
  EXPECT_EQ(at144.Px(1575), 158);  // 157.5 rounds up
}

TEST(WindowGeometry, ThePreviewFollowsTheWindowAboveItsLimits) {
  const TwipSize current{8775, 4335};
  const struct {
    TwipSize outer;
    TwipSize expected;
  } cases[] = {
      {{8460, 6225}, {7860, 3720}},  // the size at start
      {{8460, 3155}, {7860, 4335}},  // height 650 is not enough: kept
      {{8460, 3156}, {7860, 651}},
      {{700, 6225}, {8775, 3720}},   // width 100 is not enough: kept
      {{701, 6225}, {101, 3720}},
      {{0, 0}, {8775, 4335}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PreviewSizeForWindow(c.outer, current), c.expected) << c.outer.width << " x " << c.outer.height;
  }
}

TEST(QtDialogsFilter, PairsOfDescriptionAndPatternsBecomeQtFilters) {
  EXPECT_EQ(QtFileFilter("Quarro Report Files|*.rpt").toStdString(), "Quarro Report Files (*.rpt)");
  EXPECT_EQ(QtFileFilter("Reports|*.rpt|Text|*.txt;*.log").toStdString(), "Reports (*.rpt);;Text (*.txt *.log)");
  EXPECT_EQ(QtFileFilter("").toStdString(), "");
}

class PreviewLines : public ::testing::Test {
 protected:
  PreviewModel model;
  QString Shown(int row) const { return model.data(model.index(row), Qt::DisplayRole).toString(); }
};

TEST_F(PreviewLines, LinesReachTheViewWhenPublished) {
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  model.Append("Disk Activity on c:", std::nullopt);
  model.Append("     Added a.txt (.0K)", kColourAdded);
  EXPECT_EQ(model.LineCount(), 2u);
  EXPECT_EQ(model.rowCount(), 0);

  model.Publish();
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(inserted.count(), 1);  // one insertion for the whole batch
  EXPECT_EQ(Shown(0), "Disk Activity on c:");
  EXPECT_EQ(Shown(1), "     Added a.txt (.0K)");
  EXPECT_FALSE(model.data(model.index(0), Qt::ForegroundRole).isValid());
  EXPECT_EQ(model.data(model.index(1), Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 128));

  model.Publish();
  EXPECT_EQ(inserted.count(), 1);
}

TEST_F(PreviewLines, BlankingKeepsTheCountAndClearingEmpties) {
  model.Append("one", kColourDeleted);
  model.Append("", std::nullopt);
  model.Append("three", kColourRedated);
  model.Publish();
  model.Append("four, not yet shown", kColourResized);

  model.Blank();
  EXPECT_EQ(model.LineCount(), 4u);
  for (std::size_t i = 0; i < model.LineCount(); ++i) {
    EXPECT_EQ(model.TextAt(i), "") << i;
    EXPECT_EQ(model.ColourAt(i), std::nullopt) << i;
  }
  model.Publish();
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(Shown(3), "");

  // New lines after a blank start where the blank ones end.
  model.Append("five", std::nullopt);
  EXPECT_EQ(model.TextAt(4), "five");

  model.Clear();
  EXPECT_EQ(model.LineCount(), 0u);
  EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(PreviewLines, AMillionLinesKeepTheirTextsAndColours) {
  constexpr std::size_t kLines = 1'000'000;
  for (std::size_t i = 0; i < kLines; ++i) {
    model.Append("     Added file" + std::to_string(i) + ".txt (.1K)",
                 i % 2 ? std::optional<Rgb>(kColourAdded) : std::nullopt);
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
