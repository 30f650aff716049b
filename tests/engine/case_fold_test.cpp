// The case folding built into the engine is ICU's default simple case
// folding, for every code point; the table is written from it and must not
// drift from it by an edit.
#include "engine/case_fold.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdint>

namespace quarro {
namespace {

TEST(CaseFold, AgreesWithIcuOnEveryCodePoint) {
  int mismatches = 0;
  for (std::uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    const auto expected = static_cast<std::uint32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
    const std::uint32_t folded = FoldCase(cp);
    if (folded != expected && ++mismatches <= 10) {
      ADD_FAILURE() << std::hex << "U+" << cp << " folds to U+" << folded << ", ICU says U+" << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace quarro
