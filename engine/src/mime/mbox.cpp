#include "mime/mbox.h"

#include <string_view>

namespace vestrim::mime {
namespace {

// Mailbox writers end every message with an empty line before the next
// separator line (and at the end of the file). That line is the mailbox's,
// not the message's: a message whose last line is empty gives it up, so that
// a body no delimiter ends comes back as it was written.
std::span<const std::uint8_t> without_final_empty_line(std::span<const std::uint8_t> message) {
  const std::string_view text(reinterpret_cast<const char*>(message.data()), message.size());
  if (!text.ends_with('\n')) return message;
  std::size_t line = text.size() - 1;  // where the last line starts, if it is empty
  if (line > 0 && text[line - 1] == '\r') --line;
  if (line > 0 && text[line - 1] != '\n') return message;  // the last line holds text
  return message.first(line);
}

}  // namespace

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
      if (started) messages.push_back(without_final_empty_line(data.subspan(message_start, line - message_start)));
      started = true;
      message_start = next;
    }
    line = next;
  }
  if (started) {
    messages.push_back(without_final_empty_line(data.subspan(message_start)));
  } else {
    messages.push_back(data);
  }
  return messages;
}

}  // namespace vestrim::mime
