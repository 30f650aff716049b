// Where the tree control stands in the tree window, in twips (1,440 to the
// inch): the window's load gives it the window's size less a margin, and
// every later change of the window's size follows a rule of its own, whose
// numbers differ from the load's and are kept as they are.
#pragma once

#include "platform/api/twips.h"

namespace quarro {

inline constexpr int kTreeLeftTwips = 120;
inline constexpr int kTreeTopTwips = 180;

// The tree control's size when the window is loaded with the outer size `window`.
constexpr TwipSize TreeSizeAtLoad(TwipSize window) { return {window.width - 540, window.height - 720}; }

// The tree control's size after the window's outer size became `window`;
// a dimension of 1,080 twips or less leaves that dimension as it was.
constexpr TwipSize TreeSizeAfterResize(TwipSize window, TwipSize tree) {
  if (window.height - 720 > 360) tree.height = window.height - 720;
  if (window.width - 720 > 360) tree.width = window.width - 500;
  return tree;
}

}  // namespace quarro
