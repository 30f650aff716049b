// Heap bytes in use and their peak, counted by the program's own operator new
// and delete (defined in heap_counter.cpp, which a benchmark links in).
#pragma once

#include <cstddef>

std::size_t HeapInUse();
std::size_t HeapPeak();
// Starts a new peak from what is in use now.
void ResetHeapPeak();
