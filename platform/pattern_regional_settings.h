#pragma once

#include <utility>

#include "platform/api/regional_settings.h"
#include "platform/date_time_pattern.h"

namespace quarro {

// Regional settings given by a compiled date-time pattern, the number signs
// and the time zone (the system's local one, or UTC).
class PatternRegionalSettings : public RegionalSettings {
 public:
  enum class Zone { Local, Utc };

  PatternRegionalSettings(DateTimePattern pattern, NumberSigns numbers, Zone zone)
      : pattern_(std::move(pattern)), numbers_(std::move(numbers)), zone_(zone) {}

  std::string DateTimeText(std::int64_t epochSeconds) const final {
    return pattern_.Format(zone_ == Zone::Utc ? ToUtcTime(epochSeconds) : ToLocalTime(epochSeconds));
  }
  const NumberSigns& Numbers() const final { return numbers_; }

 private:
  DateTimePattern pattern_;
  NumberSigns numbers_;
  Zone zone_;
};

}  // namespace quarro
