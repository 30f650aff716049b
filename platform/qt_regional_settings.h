#pragma once

#include "platform/date_time_pattern.h"
#include "platform/regional_settings.h"

namespace quarro {

// The settings of the system locale, read once through QLocale; moments are
// shown in the system's local time zone.
class QtRegionalSettings final : public RegionalSettings {
 public:
  QtRegionalSettings();
  std::string DateTimeText(std::int64_t epochSeconds) const override;
  const NumberSigns& Numbers() const override { return numbers_; }

 private:
  DateTimePattern pattern_;
  NumberSigns numbers_;
};

}  // namespace quarro
