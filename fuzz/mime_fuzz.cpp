// One input through the whole MIME reader: as a message, as a mailbox whose
// messages are parsed in turn, and as HTML.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "mime/mime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  (void)vestrim::mime::parse_message(input);
  for (const auto message : vestrim::mime::split_mbox(input)) (void)vestrim::mime::parse_message(message);
  (void)vestrim::mime::html_to_text(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
