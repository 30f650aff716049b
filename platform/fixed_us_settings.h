#pragma once

#include "platform/pattern_regional_settings.h"

namespace quarro {

// English (United States) settings in a fixed zone (UTC): short date M/d/yy,
// long time h:mm:ss AP, "," for thousands and "." for decimals. Tests use it
// so that nothing they check depends on the machine's locale or time zone.
class FixedUsSettings final : public PatternRegionalSettings {
 public:
  FixedUsSettings()
      : PatternRegionalSettings(DateTimePattern("M/d/yy h:mm:ss AP", CalendarNames{}), NumberSigns{",", "."},
                                Zone::Utc) {}
};

}  // namespace quarro
