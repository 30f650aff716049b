// The map as an SVG picture, without any toolkit: a group per folder with
// its frame, its name where there is room and its contents, a rectangle per
// file shown, each with a title that a viewer shows as its tooltip.
#pragma once

#include <string>

#include "platform/api/regional_settings.h"
#include "tree/map_colours.h"
#include "tree/map_layout.h"

namespace quarro {

// Names are the records' bytes: where they are not UTF-8, or hold a
// character XML cannot carry, the picture shows a replacement character.
std::string MapSvg(const TreeMap& map, const MapLayout& layout, const MapColours& colours, const MapStyle& style,
                   const NumberSigns& signs);

// Text as XML carries it between tags or in quotes.
void AppendXmlText(std::string& out, std::string_view text);

}  // namespace quarro
