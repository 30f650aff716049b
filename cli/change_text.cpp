/*
 * Builds the strings that history and growth print, each function returning a new string and
 * keeping no state, so that callers can combine them freely.
 */
#include "cli/change_text.h"

#include <QDateTime>
#include <QString>

#include "engine/k_figures.h"

namespace quarro::cli {

std::string SignedK(std::int64_t bytes, const NumberSigns& signs) { return SignedTotalK(bytes, signs); }

std::string SignedBytes(std::int64_t bytes, const NumberSigns& signs) {
  return WithSign(bytes, FormatUnits(bytes, DigitPattern{.decimals = 0, .minWholeDigits = 1, .grouping = true}, signs));
}

std::string LocalTimeText(std::int64_t epochSeconds) {
  return QDateTime::fromSecsSinceEpoch(epochSeconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

std::string DriveName(char letter) { return std::string(1, letter) + ':'; }

std::string NoHistoryText(char letter) {
  return DriveName(letter) + " has no history yet: every update run that commits adds to it.";
}

std::string Coloured(std::string_view text, Rgb colour) {
  // The sequence sets a 24-bit foreground colour, and the reset at the end keeps it from running
  // into later text. Its bytes count in size(), so text is aligned before it is coloured.
  std::string out = "\x1b[38;2;" + std::to_string(colour.r) + ";" + std::to_string(colour.g) + ";" +
                    std::to_string(colour.b) + "m";
  out += text;
  out += "\x1b[0m";
  return out;
}

std::string AlignRight(std::string_view text, std::size_t width) {
  // The comparison guards the unsigned subtraction. "0.00" at width 7 gets three blanks; longer
  // text is returned whole, never cut.
  std::string out(text.size() < width ? width - text.size() : 0, ' ');
  out += text;
  return out;
}

std::string AlignLeft(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

}  // namespace quarro::cli
