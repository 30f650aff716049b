// The pictures stored with the windows are compiled into the program; a
// static library must register them before the first window is built.
#pragma once

namespace quarro {

void InitFormResources();

}  // namespace quarro
