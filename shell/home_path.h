// The program folder: every file of the program's own is found by appending
// a bare file name to it, so it always ends in a separator.
#pragma once

#include <string>
#include <string_view>

namespace quarro {

// The folder that holds the program file, with a closing separator; a root
// folder, which already ends in one, is kept as it is.
std::string HomePathOf(std::string_view programFolder);

}  // namespace quarro
