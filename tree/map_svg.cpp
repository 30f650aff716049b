/*
 * Writes the map as SVG text, tile by tile in the layout's order. A folder tile opens a group that
 * stays open until the index reaches the tile's end, so groups nest as the folders do, and a stack
 * of ends tells when to close them. The parts are appended to one string by small helpers, and
 * names pass through the XML escaping on their way.
 */
#include "tree/map_svg.h"

#include <cmath>
#include <cstdio>

namespace quarro {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence at the start of `s`; 0 when it is none.
std::size_t Utf8Length(std::string_view s) {
  // The first byte is read at once, so `s` must not be empty; AppendXmlText tests that before it
  // calls.
  const auto c = static_cast<unsigned char>(s[0]);
  std::size_t n = 0;
  std::uint32_t least = 0;
  if (c < 0x80) return 1;
  // `least` is the smallest code that needs n bytes. The bytes C0 80 would decode to 0, which is
  // below 0x80, so this overlong form is refused at the end.
  if ((c & 0xE0) == 0xC0) n = 2, least = 0x80;
  else if ((c & 0xF0) == 0xE0) n = 3, least = 0x800;
  else if ((c & 0xF8) == 0xF0) n = 4, least = 0x10000;
  else return 0;
  if (s.size() < n) return 0;
  // Keeps the payload bits of the first byte: the mask is 0x1F for two bytes, 0x0F for three and
  // 0x07 for four.
  std::uint32_t code = c & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    const auto more = static_cast<unsigned char>(s[i]);
    if ((more & 0xC0) != 0x80) return 0;
    code = (code << 6) | (more & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code < least || code > 0x10FFFF || surrogate || code == 0xFFFE || code == 0xFFFF ? 0 : n;
}

void AppendNumber(std::string& out, double v) {
  char text[32];
  // Gives the shortest text to two places: 12.50 becomes 12.5 and 100.00 becomes 100, since the
  // trimming ends with the point. A tiny negative such as -0.001 would leave "-0" and is written
  // as 0.
  const double rounded = std::round(v * 100) / 100;
  std::snprintf(text, sizeof text, "%.2f", rounded);
  std::string_view s(text);
  while (s.find('.') != std::string_view::npos && (s.back() == '0' || s.back() == '.')) {
    const bool dot = s.back() == '.';
    s.remove_suffix(1);
    if (dot) break;
  }
  out.append(s == "-0" ? "0" : s);
}

void AppendColour(std::string& out, Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  out.append(text);
}

// Leaves the tag open after its last attribute, for the caller to end: a folder's frame is closed
// at once, a file's takes its title inside.
void AppendRect(std::string& out, const char* kind, const MapRect& r, Rgb fill, Rgb stroke, double strokeWidth) {
  out += "<rect class=\"";
  out += kind;
  out += "\" x=\"";
  AppendNumber(out, r.x);
  out += "\" y=\"";
  AppendNumber(out, r.y);
  out += "\" width=\"";
  AppendNumber(out, r.w);
  out += "\" height=\"";
  AppendNumber(out, r.h);
  out += "\" fill=\"";
  AppendColour(out, fill);
  if (strokeWidth > 0) {
    out += "\" stroke=\"";
    AppendColour(out, stroke);
    out += "\" stroke-width=\"";
    AppendNumber(out, strokeWidth);
  }
  out += "\"";
}

void AppendTitle(std::string& out, const std::string& text) {
  out += "<title>";
  AppendXmlText(out, text);
  out += "</title>";
}

// As much of a name as fits in `width` at about 0.6 of the font's size a
// character, cut short with an ellipsis.
std::string_view Fitting(std::string_view name, double width, double fontSize, bool& cut) {
  // With a width of 33 and a font size of 10, five characters fit. A name of eight is then cut
  // before its fifth, which leaves one place for the ellipsis. Continuation bytes are not counted,
  // so the cut never falls inside a UTF-8 character.
  const auto fits = static_cast<std::size_t>(std::max(0.0, width / (0.6 * fontSize)));
  cut = false;
  if (fits == 0) return {};
  std::size_t chars = 0;
  std::size_t keep = 0;  // the bytes of the characters before the last place
  for (std::size_t i = 0; i < name.size(); ++i) {
    if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
    if (chars == fits - 1) keep = i;
    ++chars;
  }
  cut = chars > fits;
  return cut ? name.substr(0, keep) : name;
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const char c = text[0];
    const std::size_t n = Utf8Length(text);
    // Only one byte is dropped for each replacement, so reading resumes at the very next byte and
    // a good character after a bad byte is kept.
    if (n == 0 || (n == 1 && static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
      out.append(kReplacement);
      text.remove_prefix(1);
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.append(text.substr(0, n));
    }
    text.remove_prefix(n);
  }
}

std::string MapSvg(const TreeMap& map, const MapLayout& layout, const MapColours& colours, const MapStyle& style,
                   const NumberSigns& signs) {
  const MapRect& b = layout.Bounds();
  const double fontSize = std::max(6.0, style.header - 4);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  AppendNumber(out, b.x + b.w);
  out += "\" height=\"";
  AppendNumber(out, b.y + b.h);
  out += "\" font-family=\"sans-serif\" font-size=\"";
  AppendNumber(out, fontSize);
  out += "\">\n";

  const std::vector<MapTile>& tiles = layout.Tiles();
  std::vector<std::uint32_t> open;  // the ends of the folders' groups
  for (std::uint32_t i = 0; i < tiles.size(); ++i) {
    // Several folders can end at the same tile: when two nested ones both end at 7, both groups
    // are closed before tile 7 is written.
    while (!open.empty() && open.back() <= i) {
      out += "</g>\n";
      open.pop_back();
    }
    const MapTile& t = tiles[i];
    const std::string title = TileText(map, t, signs);
    if (t.kind == TileKind::Folder) {
      out += "<g>";
      AppendTitle(out, title);
      AppendRect(out, "folder", t.Rect(), colours.Fill(t), colours.Frame(t), 0);
      out += "/>";
      if (t.header) {
        bool cut = false;
        const std::string_view name = map.Name(map.FolderAt(t.folder));
        const std::string_view shown = Fitting(name, t.w - 2 * style.frame - 4, fontSize, cut);
        if (!shown.empty()) {
          out += "<text x=\"";
          AppendNumber(out, t.x + style.frame + 2);
          out += "\" y=\"";
          // The y of SVG text is its baseline, set here 3 above the bottom of the name bar.
          AppendNumber(out, t.y + style.frame + style.header - 3);
          out += "\" fill=\"";
          AppendColour(out, colours.Label(t));
          out += "\">";
          AppendXmlText(out, shown);
          if (cut) out += "\xE2\x80\xA6";
          out += "</text>";
        }
      }
      out += '\n';
      open.push_back(t.end);
      continue;
    }
    const char* kind = t.kind == TileKind::File ? "file" : t.kind == TileKind::Block ? "block" : "rest";
    const bool outlined = t.w >= 3 && t.h >= 3;
    AppendRect(out, kind, t.Rect(), colours.Fill(t), colours.Frame(t), outlined ? 0.5 : 0);
    out += '>';
    AppendTitle(out, title);
    out += "</rect>\n";
  }
  // Folders that reach to the last tile are still open here, as the loop stops before the index
  // gets to their end.
  for (; !open.empty(); open.pop_back()) out += "</g>\n";
  out += "</svg>\n";
  return out;
}

}  // namespace quarro
