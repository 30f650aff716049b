/*
 * Converts margins between typed inches and a whole number of 1/10,000 inch, and decides whether a
 * typed margin is acceptable. Parsing and formatting use integers alone, so no digit is lost to
 * binary fractions; floating point enters only where a margin is compared with the printable room.
 * ApplyMarginText parses first, then checks the sign and the room, and changes nothing itself: the
 * caller stores the margin it returns.
 */
#include "report/margin_text.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "platform/api/twips.h"
#include "settings/settings.h"

namespace quarro {
namespace {

// Must agree with kMarginScale, which is ten to this power: ParseMargin scales by this count of
// digits, MarginText divides by the scale.
constexpr int kMarginDecimals = 4;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// "1.23456" gives the units 12345, and the fifth decimal, 6, rounds them up to 12346. A second
// decimal sign ends up in the fraction and fails the digit check there.
std::optional<std::int64_t> ParseMargin(std::string_view text, const NumberSigns& signs) {
  text = Trimmed(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::string_view whole = text;
  std::string_view fraction;
  // An empty sign would be found at position 0 and turn the whole text into a fraction, so "12"
  // would be read as 0.12.
  if (!signs.decimal.empty()) {
    const std::size_t sign = text.find(signs.decimal);
    if (sign != std::string_view::npos) {
      whole = text.substr(0, sign);
      fraction = text.substr(sign + signs.decimal.size());
    }
  }
  if (whole.empty() && fraction.empty()) return std::nullopt;
  for (char c : whole) {
    if (!IsDigit(c)) return std::nullopt;
  }
  for (char c : fraction) {
    if (!IsDigit(c)) return std::nullopt;
  }

  // Whole units of 1/10,000, counted as a magnitude below 2^64 so that the
  // most negative value is reachable; checked against the signed range last.
  constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
  std::uint64_t units = 0;
  auto addDigit = [&units](char c) {
    // Tests units * 10 + digit <= kLimit, rearranged so that the test itself cannot overflow.
    if (units > (kLimit - static_cast<std::uint64_t>(c - '0')) / 10) return false;
    units = units * 10 + static_cast<std::uint64_t>(c - '0');
    return true;
  };
  for (char c : whole) {
    if (!addDigit(c)) return std::nullopt;
  }
  // Missing decimals count as zeros: "0.5" adds 5, 0, 0, 0 and gives 5000.
  for (int i = 0; i < kMarginDecimals; ++i) {
    if (!addDigit(i < static_cast<int>(fraction.size()) ? fraction[static_cast<std::size_t>(i)] : '0')) {
      return std::nullopt;
    }
  }
  if (fraction.size() > kMarginDecimals && fraction[kMarginDecimals] >= '5') {
    if (units == kLimit) return std::nullopt;
    ++units;
  }
  if (negative) {
    // This magnitude has no positive counterpart in int64_t, so it cannot be converted and then
    // negated.
    if (units == kLimit) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(units);
  }
  if (units >= kLimit) return std::nullopt;
  return static_cast<std::int64_t>(units);
}

std::string MarginText(std::int64_t margin, const NumberSigns& signs) {
  // Subtracting as unsigned gives the right magnitude even for the most negative value, where
  // -margin would overflow.
  std::uint64_t magnitude = margin < 0 ? 0 - static_cast<std::uint64_t>(margin) : static_cast<std::uint64_t>(margin);
  const auto scale = static_cast<std::uint64_t>(kMarginScale);
  std::string text = margin < 0 ? "-" : "";
  text += std::to_string(magnitude / scale);
  std::uint64_t fraction = magnitude % scale;
  if (fraction != 0) {
    std::string digits = std::to_string(fraction);
    // Restores the leading zeros that to_string drops: a fraction of 500 becomes "0500", then "05"
    // once the trailing zeros are gone.
    digits.insert(0, static_cast<std::size_t>(kMarginDecimals) - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += signs.decimal + digits;
  }
  return text;
}

MarginBox ApplyMarginText(std::string_view text, std::int64_t stored, double roomTwips, const NumberSigns& signs) {
  const std::string stays = " The margin stays " + MarginText(stored, signs) + "''.";
  const auto value = ParseMargin(text, signs);
  if (!value) return {stored, std::string(text), "Not a number of inches." + stays};
  // Lines begin at the margin from the printable area's edge: below zero
  // their start would be off the page.
  if (*value < 0) {
    return {
        stored, std::string(text),
        MarginText(*value, signs) + "'' puts the start of every line off the page: a margin is 0'' or more." + stays};
  }
  // Twips are 1/1,440 inch, the margin 1/10,000 inch.
  const double twips = static_cast<double>(*value) * kTwipsPerInch / static_cast<double>(kMarginScale);
  // A margin equal to the room is refused too: with 12240 twips, 8.5 inches is refused and 8.4999
  // is taken.
  if (roomTwips > 0 && twips >= roomTwips) {
    const std::int64_t room = std::llround(roomTwips * static_cast<double>(kMarginScale) / kTwipsPerInch);
    return {stored, std::string(text),
            MarginText(*value, signs) + "'' leaves nothing of the page to print on: the printer prints " +
                MarginText(room, signs) + "'' in this direction." + stays};
  }
  return {*value, MarginText(*value, signs), {}};
}

std::string PrinterStatusText(std::string_view deviceName, std::int64_t topMarg, std::int64_t leftMarg,
                              const NumberSigns& signs) {
  return "Current Printer is " + std::string(deviceName) + ", Top = " + MarginText(topMarg, signs) +
         "'', Left = " + MarginText(leftMarg, signs) + "''";
}

}  // namespace quarro
