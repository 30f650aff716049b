// The main window's resize rule, in twips.
#pragma once

#include <optional>

#include "platform/api/twips.h"

namespace quarro {

// The preview list follows the window's outer size: its height becomes
// H - 2505 when that is above 650, its width W - 600 when that is above 100;
// otherwise it keeps the size it had.
TwipSize PreviewSizeForWindow(TwipSize outer, TwipSize current);

}  // namespace quarro
