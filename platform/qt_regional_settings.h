#pragma once

#include "platform/pattern_regional_settings.h"

namespace quarro {

// The settings of the system locale, read once through QLocale; moments are
// shown in the system's local time zone.
class QtRegionalSettings final : public PatternRegionalSettings {
 public:
  QtRegionalSettings();
};

}  // namespace quarro
