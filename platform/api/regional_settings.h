// The regional settings the engine formats with: the general date-time text
// and the signs of numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarro {

struct NumberSigns {
  std::string thousands = ",";
  std::string decimal = ".";
};

class RegionalSettings {
 public:
  virtual ~RegionalSettings() = default;
  // A moment (seconds since 1970-01-01 UTC) in the general date-time form:
  // the short date, a blank, the long time, in this setting's time zone.
  virtual std::string DateTimeText(std::int64_t epochSeconds) const = 0;
  // The moment a text made by DateTimeText stands for (without the blanks a
  // record pads it with); nullopt when it cannot be read back exactly.
  virtual std::optional<std::int64_t> ReadDateTimeText(std::string_view /*text*/) const { return std::nullopt; }
  virtual const NumberSigns& Numbers() const = 0;
};

}  // namespace quarro
