// The colours of "Where Did the Space Go?": growth red, shrinking green, in
// the tree's bars, its net figures, the chart and the growth map alike.
#pragma once

#include <QColor>

#include "tree/map_colours.h"

namespace quarro {

inline constexpr QColor kGrowthColour{kMapGrowthColour.r, kMapGrowthColour.g, kMapGrowthColour.b};
inline constexpr QColor kShrinkColour{kMapShrinkColour.r, kMapShrinkColour.g, kMapShrinkColour.b};

}  // namespace quarro
