// The colours of "Where Did the Space Go?": growth red, shrinking green, in
// the tree's bars, its net figures and the chart alike.
#pragma once

#include <QColor>

namespace quarro {

inline constexpr QColor kGrowthColour{192, 0, 0};
inline constexpr QColor kShrinkColour{0, 128, 0};

}  // namespace quarro
