// The map painted with the toolkit, one painter for the tree window, the
// Space window and quarro-cli's PNG: each tile filled in its colour, a thin
// line between neighbouring files, folders framed with their names on a bar
// where there is room.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>

#include "tree/map_colours.h"
#include "tree/map_layout.h"

namespace quarro {

// The layout's measures for names in `font`: a name bar as high as a line.
MapStyle PaintStyle(const QFont& font);

// The font of the folders' names.
QFont MapFont();

QColor ToColor(Rgb c);

// Paints the tiles of `layout`.
void PaintMap(QPainter& painter, const TreeMap& map, const MapLayout& layout, const MapColours& colours,
              const MapStyle& style, const QFont& font);

// The map of `top` and everything below it, laid out and painted on a
// picture of `size` pixels.
QImage DrawMap(const TreeMap& map, std::uint32_t top, QSize size, const MapColours& colours);

}  // namespace quarro
