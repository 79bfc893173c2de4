#include "mime/header_block.h"

#include <optional>
#include <string_view>

#include "base/text.h"
#include "base/utf8.h"
#include "mime/encoded_words.h"

namespace vestrim::mime {
namespace {

// A line's content: the line without every CR and LF at its end.
std::string_view line_content(std::string_view line) {
  const std::size_t end = line.find_last_not_of("\r\n");
  return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

}  // namespace

HeaderBlock parse_headers(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  HeaderBlock block;
  HeaderMap& headers = block.headers;
  auto current = headers.end();
  // The first line without ':' since the last header line, and the length of
  // the current value when it came. If no header line follows it in the
  // block, the block ends in front of it: that line and everything after it
  // are the body, and continuation lines after it are taken back.
  std::optional<std::size_t> text_start;
  std::size_t value_size_at_text = 0;
  std::size_t pos = 0;
  bool ended = false;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    const std::string_view content = line_content(text.substr(pos, next - pos));
    const std::size_t line_start = pos;
    pos = next;
    if (content.empty()) {
      ended = true;
      break;
    }
    if (content[0] == ' ' || content[0] == '\t') {
      if (current != headers.end()) {
        // RFC 5322 §2.2.3 unfolding; the joint is always one space.
        current->second.push_back(' ');
        append_lossy_utf8(current->second, trim_bytes(content, " \t"));
      } else if (!text_start && content.find_first_not_of(" \t") != std::string_view::npos) {
        // Indented text before any header: if no header line follows, it
        // is the first line of the body.
        text_start = line_start;
      }
      continue;
    }
    const std::size_t colon = content.find(':');
    if (colon == std::string_view::npos) {
      // Not a header line; the current header stays, in case a header line
      // follows and this line is only noise between headers.
      if (!text_start) {
        text_start = line_start;
        value_size_at_text = current == headers.end() ? 0 : current->second.size();
      }
      continue;
    }
    text_start.reset();
    std::string name = ascii_lower(trim_white_space(lossy_utf8(content.substr(0, colon))));
    current = headers.insert_or_assign(std::move(name), lossy_utf8(trim_bytes(content.substr(colon + 1), " \t")))
                  .first;
  }
  if (text_start) {
    if (current != headers.end()) current->second.resize(value_size_at_text);
    block.body = input.subspan(*text_start);
  } else if (ended) {
    block.body = input.subspan(pos);
  }
  for (auto& [name, value] : headers) value = decode_encoded_words(value);
  return block;
}

}  // namespace vestrim::mime
