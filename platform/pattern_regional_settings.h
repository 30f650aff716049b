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
    if (!IsCalendarTime(epochSeconds)) return OutOfRangeTimeText(epochSeconds);
    return pattern_.Format(zone_ == Zone::Utc ? ToUtcTime(epochSeconds) : ToLocalTime(epochSeconds));
  }
  std::optional<std::int64_t> ReadDateTimeText(std::string_view text) const final {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (const std::optional<std::int64_t> far = ReadOutOfRangeTimeText(text)) return far;
    const std::optional<CivilTime> civil = pattern_.Read(text);
    if (!civil) return std::nullopt;
    const std::optional<std::int64_t> moment = zone_ == Zone::Utc ? FromUtcTime(*civil) : FromLocalTime(*civil);
    // Only a moment that gives the same text back is the one the text meant.
    if (!moment || DateTimeText(*moment) != text) return std::nullopt;
    return moment;
  }
  const NumberSigns& Numbers() const final { return numbers_; }

 private:
  DateTimePattern pattern_;
  NumberSigns numbers_;
  Zone zone_;
};

}  // namespace quarro
