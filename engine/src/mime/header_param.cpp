/*
 * Finds one parameter in a Content-Type style value by splitting it at each ';'. An RFC 2231
 * extended value is decoded only when no plain one matched: it is percent-decoded and then read in
 * its named charset.
 */
#include "mime/header_param.h"

#include <cstdint>
#include <span>
#include <vector>

#include "base/text.h"
#include "codepage/charset.h"

namespace vestrim::mime {
namespace {

// "%XX" with two hex digits becomes that byte; anything else, a lone '%'
// included, is copied.
std::vector<std::uint8_t> decode_percent(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound makes sure both digit positions exist. "%E9" gives 14 * 16 + 9 = 233, while in
    // "100%%2" neither '%' has two hex digits after it, so all six bytes are copied.
    if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 && hex_digit_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<std::uint8_t>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(static_cast<std::uint8_t>(text[i]));
    }
  }
  return out;
}

// RFC 2231 §4: charset'language'percent-encoded-text.
std::string decode_extended_value(std::string_view value) {
  // With no quote at all, the whole value is taken as the charset and nothing is decoded, so "abc"
  // gives "". Quotes after the second one stay in the text, as in "it's".
  const std::size_t a1 = value.find('\'');
  const std::string_view charset = value.substr(0, a1);
  std::string_view encoded;
  if (a1 != std::string_view::npos) {
    const std::size_t a2 = value.find('\'', a1 + 1);
    if (a2 != std::string_view::npos) encoded = value.substr(a2 + 1);
  }
  // An empty charset label already reads as UTF-8.
  return codepage::decode_charset(decode_percent(encoded), charset).text;
}

}  // namespace

std::optional<std::string> header_param(std::string_view value, std::string_view name) {
  std::optional<std::string_view> extended;
  // Text before the first ';' is the media type and is never read as a parameter.
  std::size_t start = value.find(';');
  while (start != std::string_view::npos) {
    const std::size_t end = value.find(';', start + 1);
    // Quotes give no protection: a ';' inside a quoted value splits it too.
    const std::string_view piece =
        trim_white_space(value.substr(start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1));
    start = end;
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trim_white_space(piece.substr(0, eq));
    const std::string_view param = trim_bytes(trim_white_space(piece.substr(eq + 1)), "\"");
    // A plain match returns at once, while an extended one is only remembered, so a plain value
    // wins whichever side of it the extended one sits.
    if (ascii_iequals(key, name)) return std::string(param);
    // The key must be exactly the name plus '*'; "filename*0" is one byte longer and is passed
    // over. A later extended value replaces an earlier one.
    if (key.size() == name.size() + 1 && key.back() == '*' && ascii_iequals(key.substr(0, name.size()), name)) {
      extended = param;
    }
  }
  if (!extended) return std::nullopt;
  return decode_extended_value(*extended);
}

}  // namespace vestrim::mime
