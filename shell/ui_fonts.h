// The fonts the windows were designed with, and their stand-ins where a
// system lacks them (metric-compatible ones first).
#pragma once

#include <QFont>
#include <QStringList>

namespace quarro {

inline const QStringList kArialFamilies{"Arial", "Liberation Sans", "Helvetica", "sans-serif"};
inline const QStringList kSansSerifFamilies{"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial",
                                            "sans-serif"};

inline QFont UiFont(const QStringList& families, double points, bool bold) {
  QFont font;
  font.setFamilies(families);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

}  // namespace quarro
