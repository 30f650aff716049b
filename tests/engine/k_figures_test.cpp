/*
 * Checks how FormatK turns a byte count into a figure in units of 1024 bytes, where the pattern
 * sets decimals, leading zeros and grouping. A table compares exact texts under the default
 * NumberSigns, and a second test swaps the grouping and decimal signs.
 */
#include <gtest/gtest.h>

#include "engine/k_figures.h"

namespace quarro {
namespace {

struct KCase {
  std::int64_t bytes;
  std::string_view pattern;
  const char* text;
};

TEST(KFigures, FormatsEveryPatternAsTheReportsShowIt) {
  const NumberSigns us;
  // Several rows sit on rounding edges: 64 bytes are 0.0625K and give .063, while 511 bytes stay 0
  // and 512, exactly half, give 1.
  const KCase cases[] = {
      {0, kPatternChangeK, ".0"},
      {100, kPatternChangeK, ".1"},
      {256, kPatternChangeK, ".3"},  // an exact half rounds up
      {1536, kPatternChangeK, "1.5"},
      {3000, kPatternChangeK, "2.9"},
      {1024LL * 1024, kPatternChangeK, "1,024.0"},
      {0, kPatternSizeK, ".000"},
      {1, kPatternSizeK, ".001"},
      {64, kPatternSizeK, ".063"},
      {512, kPatternSizeK, ".500"},
      {2048, kPatternSizeK, "2.000"},
      {0, kPatternTotalK, "0.00"},
      {1024LL * 1024, kPatternTotalK, "1,024.00"},
      {-5120, kPatternTotalK, "-5.00"},
      {-5, kPatternTotalK, "0.00"},  // rounds to zero: no minus sign
      {5LL * 1024 * 1024 * 1024 * 1024, kPatternTotalK, "5,368,709,120.00"},
      {0, kPatternWholeK, "0"},
      {511, kPatternWholeK, "0"},
      {512, kPatternWholeK, "1"},
      {12800, kPatternWholeK, "13"},
      {static_cast<std::int64_t>(999.5 * 1024), kPatternWholeK, "1,000"},
      {0, kPatternWidthK, "0,000"},
      {5LL * 1024, kPatternWidthK, "0,005"},
      {10240LL * 1024, kPatternWidthK, "10,240"},
  };
  for (const KCase& c : cases) {
    EXPECT_EQ(FormatK(c.bytes, c.pattern, us), c.text) << c.bytes << " bytes with " << c.pattern;
  }
}

TEST(KFigures, UsesTheRegionalSigns) {
  const NumberSigns german{".", ","};
  // 1024 * 1024 + 512 bytes are 1024.5K, so the grouping and the decimal sign both show in one
  // figure.
  EXPECT_EQ(FormatK(1024 * 1024 + 512, kPatternSizeK, german), "1.024,500");
  const NumberSigns french{"\u202f", ","};
  EXPECT_EQ(FormatK(1234567LL * 1024, kPatternTotalK, french), "1\u202f234\u202f567,00");
}

}  // namespace
}  // namespace quarro
