// The margin boxes' rule and the status line of the printer options dialog.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "report/margin_text.h"

namespace quarro::test {
namespace {

const NumberSigns kUs{",", "."};
const NumberSigns kGerman{".", ","};

TEST(MarginTextTest, ABoxTakesNumbersToFourDecimalsAndRefusesEverythingElse) {
  struct Case {
    std::string typed;
    std::int64_t stored;  // before
    NumberSigns signs;
    std::int64_t margin;  // after
    std::string text;     // shown after
  };
  const std::vector<Case> cases{
      {"1.50", 0, kUs, 15000, "1.5"},
      {"1.", 10000, kUs, 10000, "1"},  // a decimal sign left behind "1" is taken away again
      {"0.5", 0, kUs, 5000, "0.5"},
      {".75", 0, kUs, 7500, "0.75"},
      {"1.25", 0, kUs, 12500, "1.25"},
      {"007", 0, kUs, 70000, "7"},
      {" 2 ", 0, kUs, 20000, "2"},
      {"+3", 0, kUs, 30000, "3"},
      {"-0", 5000, kUs, 0, "0"},
      {"1.23456", 0, kUs, 12346, "1.2346"},
      {"1.23455", 0, kUs, 12346, "1.2346"},  // a half goes away from zero
      {"1.23454999", 0, kUs, 12345, "1.2345"},
      {"0.00004", 7, kUs, 0, "0"},
      {"922337203685477.5807", 0, kUs, std::numeric_limits<std::int64_t>::max(), "922337203685477.5807"},
      {"1,5", 0, kGerman, 15000, "1,5"},
      {"1,", 20000, kGerman, 10000, "1"},
      // Not numbers: the stored margin and the text both stay.
      {"", 7500, kUs, 7500, ""},
      {"-", 7500, kUs, 7500, "-"},
      {".", 7500, kUs, 7500, "."},
      {"abc", 7500, kUs, 7500, "abc"},
      {"1.2.3", 7500, kUs, 7500, "1.2.3"},
      {"1,000", 7500, kUs, 7500, "1,000"},
      {"0,75", 7500, kUs, 7500, "0,75"},
      {"1.5", 7500, kGerman, 7500, "1.5"},
      {"1e2", 7500, kUs, 7500, "1e2"},
      {"- 1", 7500, kUs, 7500, "- 1"},
      {"922337203685477.5808", 7500, kUs, 7500, "922337203685477.5808"},  // too large
      {"99999999999999999999", 7500, kUs, 7500, "99999999999999999999"},
      // Numbers below zero: the lines would start off the page.
      {"-0.5", 7500, kUs, 7500, "-0.5"},
      {"-1", 7500, kUs, 7500, "-1"},
      {"-0.00005", 7500, kUs, 7500, "-0.00005"},  // -0.0001 once rounded
      {"-922337203685477.5808", 7500, kUs, 7500, "-922337203685477.5808"},
  };
  for (const Case& c : cases) {
    const MarginBox box = ApplyMarginText(c.typed, c.stored, 0, c.signs);
    EXPECT_EQ(box.margin, c.margin) << "'" << c.typed << "'";
    EXPECT_EQ(box.text, c.text) << "'" << c.typed << "'";
    EXPECT_EQ(box.refusal.empty(), ParseMargin(c.typed, c.signs).value_or(-1) >= 0) << "'" << c.typed << "'";
  }
  EXPECT_EQ(ApplyMarginText("0,75", 7500, 0, kUs).refusal, "Not a number of inches. The margin stays 0.75''.");
  EXPECT_EQ(ApplyMarginText("-1", 7500, 0, kUs).refusal,
            "-1'' puts the start of every line off the page: a margin is 0'' or more. The margin stays 0.75''.");
  // The number itself reads whatever its sign, as the command line takes it.
  EXPECT_EQ(ParseMargin("-0.00005", kUs), -1);
  EXPECT_EQ(ParseMargin("-922337203685477.5808", kUs), std::numeric_limits<std::int64_t>::min());
}

// The page prints on 8 inches across: a margin must leave some of them.
TEST(MarginTextTest, AMarginThatLeavesNoPrintableSpaceIsRefused) {
  constexpr double kRoom = 8 * 1440;
  struct Case {
    std::string typed;
    bool taken;
  };
  const std::vector<Case> cases{{"7.9999", true}, {"8", false}, {"150", false}, {"-7.5", false}, {"0", true}};
  for (const Case& c : cases) {
    const MarginBox box = ApplyMarginText(c.typed, 10000, kRoom, kUs);
    EXPECT_EQ(box.refusal.empty(), c.taken) << c.typed;
    EXPECT_EQ(box.margin, c.taken ? *ParseMargin(c.typed, kUs) : 10000) << c.typed;
  }
  EXPECT_EQ(ApplyMarginText("150", 10000, kRoom, kUs).refusal,
            "150'' leaves nothing of the page to print on: the printer prints 8'' in this direction. "
            "The margin stays 1''.");
}

TEST(MarginTextTest, StatusLineNamesThePrinterAndBothMarginsWithInchMarks) {
  EXPECT_EQ(PrinterStatusText("Laser", 15000, 10000, kUs), "Current Printer is Laser, Top = 1.5'', Left = 1''");
  EXPECT_EQ(PrinterStatusText("Print to PDF File", 0, 7500, kGerman),
            "Current Printer is Print to PDF File, Top = 0'', Left = 0,75''");
}

}  // namespace
}  // namespace quarro::test
