// Numbers shown to the user in K (1,024 bytes), formatted with patterns of
// digit places such as "##,###,###.0": a "," asks for thousands grouping, the
// "0"s before the decimal sign give the least number of whole digits (none:
// a value below 1 shows no digit before the sign), the places after it the
// fixed number of decimals. Grouping and decimal signs come from the regional
// settings; an exact half rounds away from zero.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/api/regional_settings.h"

namespace quarro {

inline constexpr std::string_view kPatternChangeK = "##,###,###.0";  // added and deleted files
inline constexpr std::string_view kPatternSizeK = "##,###,###.000";  // grown and shrunk files
inline constexpr std::string_view kPatternTotalK = "##,###,##0.00";  // report totals
inline constexpr std::string_view kPatternWholeK = "##,###,##0";     // tree sizes
inline constexpr std::string_view kPatternWidthK = "##,##0,000";     // width of tree sizes

struct DigitPattern {
  int decimals = 0;
  int minWholeDigits = 0;
  bool grouping = false;
};

DigitPattern ParseDigitPattern(std::string_view pattern);

// bytes / 1024 as a whole number of units of 10^-decimals, rounded.
std::int64_t KUnits(std::int64_t bytes, int decimals);

// A value held as a whole number of units of 10^-decimals, as text.
std::string FormatUnits(std::int64_t units, const DigitPattern& pattern, const NumberSigns& signs);

// bytes / 1024 formatted with the pattern.
std::string FormatK(std::int64_t bytes, std::string_view pattern, const NumberSigns& signs);

// A figure of `value` with its sign: "+" before the figure of a positive
// value; a negative figure brings its own, and zero has none.
std::string WithSign(std::int64_t value, std::string figure);

// A net change in the totals' K figure with its sign: "+1,234.50", "-12.00",
// "0.00" (no "K").
std::string SignedTotalK(std::int64_t bytes, const NumberSigns& signs);

}  // namespace quarro
