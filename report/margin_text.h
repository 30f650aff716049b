// Margins as the printer options dialog shows them: inches with up to four
// decimals, written with the decimal sign of the regional settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api/regional_settings.h"

namespace quarro {

// Reads a margin typed in inches: blanks around it, a sign, digits and at
// most one decimal sign (digits on at least one side of it), taken to the
// nearest 1/10,000 inch (a half away from zero). nullopt for any other text,
// and for a value too large for the settings record.
std::optional<std::int64_t> ParseMargin(std::string_view text, const NumberSigns& signs);

// The shortest text of a margin (inches x 10,000): 0.5, 1, 1.25, -0.0001.
std::string MarginText(std::int64_t margin, const NumberSigns& signs);

struct MarginBox {
  std::int64_t margin;  // what the settings record holds afterwards
  std::string text;     // what the box shows afterwards
  std::string refusal;  // why the text was not taken; empty when it was
};

// The rule a margin box applies when it is left and when the dialog closes:
// a number is stored and the box shows its shortest text. Any other text
// (an empty box, a lone sign, half a number), a negative margin, which
// would start the lines off the page, and a margin that puts the lines
// outside the `roomTwips` that the page can print on in that direction,
// is refused: the stored margin and the text both stay, and `refusal` says
// why. A `roomTwips` of 0 or less is not checked.
MarginBox ApplyMarginText(std::string_view text, std::int64_t stored, double roomTwips, const NumberSigns& signs);

// The status line after the printer options dialog:
// "Current Printer is NAME, Top = 0.5'', Left = 1''".
std::string PrinterStatusText(std::string_view deviceName, std::int64_t topMarg, std::int64_t leftMarg,
                              const NumberSigns& signs);

}  // namespace quarro
