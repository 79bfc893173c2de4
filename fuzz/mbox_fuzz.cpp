// One input as a mailbox: cut into messages, each parsed in turn.
#include <cstddef>
#include <cstdint>
#include <span>

#include "mime/mime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const auto message : vestrim::mime::split_mbox(std::span<const std::uint8_t>(data, size))) {
    (void)vestrim::mime::parse_message(message);
  }
  return 0;
}
