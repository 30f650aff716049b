// The pieces `history` and `growth` print: signed K figures, exact bytes,
// moments in local time and coloured text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine_host.h"
#include "platform/api/regional_settings.h"

namespace quarro::cli {

// "+1,234.50", "-0.50", "0.00": bytes in K with the report totals' digits,
// a sign before any figure but zero.
std::string SignedK(std::int64_t bytes, const NumberSigns& signs);

// "+1,264,128", "-512", "0".
std::string SignedBytes(std::int64_t bytes, const NumberSigns& signs);

// "2026-12-17 14:16:21": a moment in the local time zone, in a form that
// sorts and lines up the same whatever the regional settings.
std::string LocalTimeText(std::int64_t epochSeconds);

// "c:", the drive's letter and colon, as history and growth name it.
std::string DriveName(char letter);

// The line both say for a drive without history.
std::string NoHistoryText(char letter);

// The text in the colour as a terminal that takes 24-bit colours shows it.
std::string Coloured(std::string_view text, Rgb colour);

// The text padded with blanks on the left (right-aligned) or right to
// `width` characters; one character per byte, which holds for the figures.
std::string AlignRight(std::string_view text, std::size_t width);
std::string AlignLeft(std::string_view text, std::size_t width);

}  // namespace quarro::cli
