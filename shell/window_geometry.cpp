#include "shell/window_geometry.h"

namespace quarro {

TwipSize PreviewSizeForWindow(TwipSize outer, TwipSize current) {
  constexpr int kHeightAllowance = 2505;  // controls above the list, status bar, frame, caption and menu
  constexpr int kMinHeight = 650;
  constexpr int kWidthAllowance = 600;
  constexpr int kMinWidth = 100;
  TwipSize size = current;
  if (outer.height - kHeightAllowance > kMinHeight) size.height = outer.height - kHeightAllowance;
  if (outer.width - kWidthAllowance > kMinWidth) size.width = outer.width - kWidthAllowance;
  return size;
}

}  // namespace quarro
