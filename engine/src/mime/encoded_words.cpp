#include "mime/encoded_words.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "base/text.h"
#include "codepage/charset.h"
#include "mime/transfer_encoding.h"

namespace vestrim::mime {
namespace {

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Decodes the inside of one encoded word, "charset?encoding?text" (RFC 2047
// §2), leniently: missing pieces are empty, and every encoding other than
// "B" is read as "Q".
std::string decode_word(std::string_view word) {
  const std::size_t q1 = word.find('?');
  const std::string_view charset = word.substr(0, q1);
  std::string_view encoding;
  std::string_view text;
  if (q1 != std::string_view::npos) {
    const std::size_t q2 = word.find('?', q1 + 1);
    encoding = word.substr(q1 + 1, q2 == std::string_view::npos ? std::string_view::npos : q2 - q1 - 1);
    if (q2 != std::string_view::npos) text = word.substr(q2 + 1);
  }
  std::vector<std::uint8_t> bytes;
  if (ascii_upper(encoding) == "B") {
    bytes = decode_base64(as_bytes(text));
  } else {
    // RFC 2047 §4.2: '_' stands for a space; "=5F" still gives '_'.
    std::string q(text);
    std::replace(q.begin(), q.end(), '_', ' ');
    bytes = decode_quoted_printable(as_bytes(q));
  }
  return codepage::decode_charset(bytes, charset).text;
}

}  // namespace

std::string decode_encoded_words(std::string_view value) {
  std::string out;
  std::string_view rest = value;
  for (;;) {
    const std::size_t open = rest.find("=?");
    if (open == std::string_view::npos) {
      out.append(rest);
      break;
    }
    out.append(rest.substr(0, open));
    const std::string_view after = rest.substr(open + 2);
    std::size_t close = after.find("?=");
    if (close == std::string_view::npos) {
      out.append(rest.substr(open));
      break;
    }
    // In "=?utf-8?Q?=41?=" the first "?=" is the '?' ending the encoding name
    // and the '=' starting the text; the word then ends at the next "?=".
    if (std::count(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(close), '?') == 1) {
      const std::size_t next = after.find("?=", close + 2);
      if (next != std::string_view::npos) close = next;
    }
    out.append(decode_word(after.substr(0, close)));
    rest = after.substr(close + 2);
    // RFC 2047 §6.2: white space between two encoded words is not shown.
    const std::string_view trimmed = trim_white_space_start(rest);
    if (trimmed.starts_with("=?")) rest = trimmed;
  }
  return out;
}

}  // namespace vestrim::mime
