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
};

// The rule a margin box applies to each change of its text: a number is
// stored and the box shows its shortest text; any other text (an empty box,
// a lone sign, half a number) leaves both the stored margin and the text.
MarginBox ApplyMarginText(std::string_view text, std::int64_t stored, const NumberSigns& signs);

// The status line after the printer options dialog:
// "Current Printer is NAME, Top = 0.5'', Left = 1''".
std::string PrinterStatusText(std::string_view deviceName, std::int64_t topMarg, std::int64_t leftMarg,
                              const NumberSigns& signs);

}  // namespace quarro
