#pragma once

#include "platform/date_time_pattern.h"
#include "platform/regional_settings.h"

namespace quarro {

// English (United States) settings in a fixed zone (UTC): short date M/d/yy,
// long time h:mm:ss AP, "," for thousands and "." for decimals. Tests use it
// so that nothing they check depends on the machine's locale or time zone.
class FixedUsSettings final : public RegionalSettings {
 public:
  FixedUsSettings();
  std::string DateTimeText(std::int64_t epochSeconds) const override;
  const NumberSigns& Numbers() const override { return numbers_; }

 private:
  DateTimePattern pattern_;
  NumberSigns numbers_;
};

}  // namespace quarro
