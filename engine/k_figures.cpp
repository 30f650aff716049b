/*
 * Turns byte counts into K figures as text, using whole numbers throughout. The count is first
 * rounded to units of the pattern's last decimal place, then those units are written out digit by
 * digit. Both steps must use the same number of decimals, or the decimal sign lands in the wrong
 * place.
 */
#include "engine/k_figures.h"

namespace quarro {

DigitPattern ParseDigitPattern(std::string_view pattern) {
  DigitPattern p;
  const size_t point = pattern.find('.');
  const std::string_view whole = pattern.substr(0, point);
  for (char c : whole) {
    if (c == '0') ++p.minWholeDigits;
    if (c == ',') p.grouping = true;
  }
  // Without a point, `whole` is the entire pattern and decimals stay 0.
  if (point != std::string_view::npos) p.decimals = static_cast<int>(pattern.size() - point - 1);
  return p;
}

std::int64_t KUnits(std::int64_t bytes, int decimals) {
  std::int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const bool negative = bytes < 0;
  // Negating as unsigned also works for the lowest 64-bit value, which has no positive
  // counterpart.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
  // Split so that nothing overflows: whole K exactly, the remainder rounded.
  const std::uint64_t wholeK = magnitude / 1024;
  const std::uint64_t rest = magnitude % 1024;
  // Adding 1024 before dividing by 2048 rounds halves up on the magnitude: 128 bytes at two
  // decimals are 12.5 units and give 13, and -128 gives -13.
  const std::uint64_t units = wholeK * static_cast<std::uint64_t>(scale) +
                              (rest * static_cast<std::uint64_t>(scale) * 2 + 1024) / 2048;
  return negative ? -static_cast<std::int64_t>(units) : static_cast<std::int64_t>(units);
}

std::string FormatUnits(std::int64_t units, const DigitPattern& pattern, const NumberSigns& signs) {
  const bool negative = units < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);

  std::string fraction(static_cast<size_t>(pattern.decimals), '0');
  for (int i = pattern.decimals - 1; i >= 0; --i) {
    fraction[static_cast<size_t>(i)] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  std::string digits;  // whole part, least significant first
  // Zero yields no digits here, so only minWholeDigits puts a "0" before the decimal sign.
  while (magnitude != 0) {
    digits += static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  while (static_cast<int>(digits.size()) < pattern.minWholeDigits) digits += '0';

  std::string out;
  if (negative) out += '-';
  for (size_t i = digits.size(); i > 0; --i) {
    out += digits[i - 1];
    // i - 1 digits are still to come: in 1234 the sign follows the 1, with three left.
    if (pattern.grouping && i > 1 && (i - 1) % 3 == 0) out += signs.thousands;
  }
  if (pattern.decimals > 0) {
    out += signs.decimal;
    out += fraction;
  }
  return out;
}

std::string FormatK(std::int64_t bytes, std::string_view pattern, const NumberSigns& signs) {
  const DigitPattern p = ParseDigitPattern(pattern);
  return FormatUnits(KUnits(bytes, p.decimals), p, signs);
}

std::string WithSign(std::int64_t value, std::string figure) {
  if (value > 0) figure.insert(0, 1, '+');
  return figure;
}

std::string SignedTotalK(std::int64_t bytes, const NumberSigns& signs) {
  return WithSign(bytes, FormatK(bytes, kPatternTotalK, signs));
}

}  // namespace quarro
