/*
 * Turns seconds since 1970 into text by one fixed pattern, read as UTC.
 */
#include "platform/fixed_us_settings.h"

namespace quarro {

FixedUsSettings::FixedUsSettings() : pattern_("M/d/yy h:mm:ss AP", CalendarNames{}) {}

std::string FixedUsSettings::DateTimeText(std::int64_t epochSeconds) const {
  return pattern_.Format(ToUtcTime(epochSeconds));
}

}  // namespace quarro
