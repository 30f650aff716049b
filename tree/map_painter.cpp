/*
 * Turns a laid-out map into pixels with QPainter. The font comes first: its measures give the
 * style, the style shapes the layout, and the same font and style must then go to the painting, or
 * names no longer sit in the bars kept for them. DrawMap runs that whole chain for a picture of
 * its own, while PaintMap is the last step alone, for a caller that already has a layout.
 */
#include "tree/map_painter.h"

#include <QFontMetrics>
#include <cmath>

namespace quarro {
namespace {

// A tile on whole pixels: neighbours share their edges, no gap between them.
QRect Snapped(const MapTile& t) {
  // Both edges are rounded, not the width: a tile from 0.4 to 2.6 becomes 0 to 3, and its
  // neighbour from 2.6 starts at 3. A very thin tile can come out empty.
  const int x0 = static_cast<int>(std::lround(t.x));
  const int y0 = static_cast<int>(std::lround(t.y));
  const int x1 = static_cast<int>(std::lround(t.x + t.w));
  const int y1 = static_cast<int>(std::lround(t.y + t.h));
  return {x0, y0, x1 - x0, y1 - y0};
}

QString Text(std::string_view s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QColor ToColor(Rgb c) { return {c.r, c.g, c.b}; }

QFont MapFont() {
  QFont font;
  font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1));
  return font;
}

MapStyle PaintStyle(const QFont& font) {
  const QFontMetrics metrics(font);
  MapStyle style;
  style.frame = 1;
  style.header = metrics.height() + 2;
  style.headerMinWidth = metrics.averageCharWidth() * 4 + 4;
  return style;
}

void PaintMap(QPainter& painter, const TreeMap& map, const MapLayout& layout, const MapColours& colours,
              const MapStyle& style, const QFont& font) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const bool lines = colours.How() != MapColouring::Distinct;
  const QRectF clip = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
  const std::vector<MapTile>& tiles = layout.Tiles();
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const MapTile& t = tiles[i];
    const QRect r = Snapped(t);
    if (!clip.isNull() && !clip.intersects(r)) {
      // The loop's own step then lands on t.end, past everything inside: a folder at 5 with end 9
      // goes on at 9.
      i = t.end - 1;  // nothing of it is to be painted
      continue;
    }
    if (r.isEmpty()) continue;
    if (t.kind == TileKind::Folder) {
      painter.fillRect(r, ToColor(colours.Fill(t)));
      if (t.header) {
        const int inset = static_cast<int>(style.frame) + 2;
        const QRect bar(r.x() + inset, r.y() + static_cast<int>(style.frame), r.width() - 2 * inset,
                        static_cast<int>(style.header));
        const QString name = metrics.elidedText(Text(map.Name(map.FolderAt(t.folder))), Qt::ElideRight, bar.width());
        painter.setPen(ToColor(colours.Label(t)));
        painter.drawText(bar, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
      }
      continue;
    }
    // The line takes one pixel of each direction, so a tile of 3 by 3 keeps 2 by 2 of its fill;
    // smaller ones get the fill alone.
    if (lines && r.width() >= 3 && r.height() >= 3) {
      // A line on the right and the bottom of each: one line between neighbours.
      painter.fillRect(r, ToColor(colours.Frame(t)));
      painter.fillRect(r.adjusted(0, 0, -1, -1), ToColor(colours.Fill(t)));
    } else {
      painter.fillRect(r, ToColor(colours.Fill(t)));
    }
  }
  painter.restore();
}

QImage DrawMap(const TreeMap& map, std::uint32_t top, QSize size, const MapColours& colours) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QFont font = MapFont();
  const MapStyle style = PaintStyle(font);
  const MapLayout layout(map, top, MapRect{0, 0, static_cast<double>(size.width()), static_cast<double>(size.height())},
                         style);
  QPainter painter(&image);
  PaintMap(painter, map, layout, colours, style, font);
  return image;
}

}  // namespace quarro
