// One compound file: open it, list and read what the Outlook reader would,
// and extract every storage of the root.
#include <cstddef>
#include <cstdint>

#include "cfb/testing/read_everything.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vestrim::cfb::testing::read_everything(vestrim::Bytes(data, size));
  return 0;
}
