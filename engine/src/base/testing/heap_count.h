#pragma once

#include <cstddef>

// Live heap bytes of a test binary, for the tests that bound how much a step
// holds at once. Linking this replaces the global operator new and delete
// of the whole binary, so such tests are binaries of their own.
namespace vestrim::testing {

// Starts counting from zero: the peak so far becomes 0.
void start_heap_count();
// Stops counting and gives the most bytes that were live at once since
// start_heap_count, counting only blocks allocated since.
std::size_t stop_heap_count();

}  // namespace vestrim::testing
