#include "mime/mbox.h"

#include <string_view>

namespace vestrim::mime {

std::vector<std::span<const std::uint8_t>> split_mbox(std::span<const std::uint8_t> data) {
  std::vector<std::span<const std::uint8_t>> messages;
  if (data.empty()) return messages;
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  bool started = false;
  std::size_t message_start = 0;
  std::size_t line = 0;
  while (line < text.size()) {
    const std::size_t lf = text.find('\n', line);
    const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    // mboxrd/mboxo separator: "From " at the start of a line, nothing else
    // required; ">From " lines are left as they are.
    if (text.compare(line, 5, "From ") == 0) {
      if (started) messages.push_back(data.subspan(message_start, line - message_start));
      started = true;
      message_start = next;
    }
    line = next;
  }
  if (started) {
    messages.push_back(data.subspan(message_start));
  } else {
    messages.push_back(data);
  }
  return messages;
}

}  // namespace vestrim::mime
