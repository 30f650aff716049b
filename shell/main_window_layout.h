// The pictures of the main window's buttons, shared by the layout and by the
// Exit button's busy look.
#pragma once

#include <QPixmap>

namespace quarro {

// The pictures were drawn on the window's grey; where that grey shows, the
// button's own face shows instead, whatever the style paints it with.
QPixmap OnButtonFace(const QPixmap& picture);

}  // namespace quarro
