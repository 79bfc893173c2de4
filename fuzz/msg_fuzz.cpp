// One Outlook message file: read it with its attachments and attached
// messages at every depth.
#include <cstddef>
#include <cstdint>

#include "msg/msg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vestrim::msg::read_msg(vestrim::Bytes(data, size));
  return 0;
}
