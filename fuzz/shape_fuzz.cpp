// One input as a line of text (any bytes, read as lossy UTF-8) shaped for
// drawing: Arabic joining and right-to-left reordering.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shape/shape_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vestrim::shape::shape_line(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
