#include "mime/header_block.h"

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
  std::size_t pos = 0;
  bool ended = false;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    const std::string_view content = line_content(text.substr(pos, next - pos));
    pos = next;
    if (content.empty()) {
      ended = true;
      break;
    }
    if (content[0] == ' ' || content[0] == '\t') {
      // RFC 5322 §2.2.3 unfolding; the joint is always one space.
      if (current != headers.end()) {
        current->second.push_back(' ');
        append_lossy_utf8(current->second, trim_bytes(content, " \t"));
      }
      continue;
    }
    const std::size_t colon = content.find(':');
    if (colon == std::string_view::npos) continue;  // not a header line; keep the current one
    std::string name = ascii_lower(trim_white_space(lossy_utf8(content.substr(0, colon))));
    current = headers.insert_or_assign(std::move(name), lossy_utf8(trim_bytes(content.substr(colon + 1), " \t")))
                  .first;
  }
  if (ended) block.body = input.subspan(pos);
  for (auto& [name, value] : headers) value = decode_encoded_words(value);
  return block;
}

}  // namespace vestrim::mime
