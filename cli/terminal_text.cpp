/*
 * Makes text fit for its destination stream and writes it a line at a time. PutLine passes its
 * text through ForStream, which sends it through ShowableText for a terminal and copies it
 * unchanged otherwise. ShowableText walks the bytes, with CharacterLength deciding how many form
 * the next character.
 */
#include "cli/terminal_text.h"

#include "cli/cli.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quarro::cli {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 character at the text's start, 0 when its
// first byte begins none. Overlong forms and surrogates are not valid.
size_t CharacterLength(std::string_view text) {
  // Past the end this gives 0, which is no continuation byte, so a character cut short by the end
  // of the text is refused.
  const auto at = [&text](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
  const unsigned char lead = at(0);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 80 80 would be an overlong NUL, and ED A0 80 the surrogate U+D800.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!IsContinuation(at(i))) return 0;
  }
  return length;
}

}  // namespace

bool IsTerminal(std::FILE* stream) {
#if defined(_WIN32)
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

std::string ShowableText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      shown += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
      ++i;
      continue;
    }
    const size_t length = CharacterLength(text.substr(i));
    // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
    const bool control = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (length == 0 || control) {
      shown += '?';
      // A bad byte is skipped alone, so C3 41 gives "?A"; a C1 control such as C2 9B is skipped
      // whole and gives one '?'.
      i += length == 0 ? 1 : length;
    } else {
      shown.append(text, i, length);
      i += length;
    }
  }
  return shown;
}

std::string ForStream(std::FILE* stream, std::string_view text) {
  // Asked once, at the first call; a later redirection of the stream goes unnoticed.
  static const bool outIsTerminal = IsTerminal(stdout);
  static const bool errIsTerminal = IsTerminal(stderr);
  const bool terminal = stream == stdout ? outIsTerminal : stream == stderr ? errIsTerminal : IsTerminal(stream);
  return terminal ? ShowableText(text) : std::string(text);
}

void PutLine(std::FILE* stream, std::string_view text) {
  std::string line = ForStream(stream, text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stream);
}

}  // namespace quarro::cli
