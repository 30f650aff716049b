// What quarro-cli prints to a terminal: names from the disk can hold bytes a
// terminal takes for commands (erase the line above, move the cursor), so on
// a terminal every byte that cannot be shown is shown as '?', as `ls` shows
// names. Written to a file or a pipe, the text stays as it is.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quarro::cli {

// The text with C0 controls, DEL, C1 controls (U+0080 to U+009F) and every
// byte that is not part of valid UTF-8 shown as '?': one for each such byte
// or character.
std::string ShowableText(std::string_view text);

// The text as it may go to `stream`: showable when the stream is a terminal.
std::string ForStream(std::FILE* stream, std::string_view text);

// Writes the text (as ForStream makes it) and a line break.
void PutLine(std::FILE* stream, std::string_view text);

}  // namespace quarro::cli
