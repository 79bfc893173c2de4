/*
 * Text helpers over UTF-8. White_Space tests and trimming walk the text one code point at a time
 * from either end. The ASCII case functions change bytes on a copy, and full_upper sends each
 * non-ASCII code point through ICU's upper-case mapping. Ill-formed bytes decode as the
 * replacement character, which is not White_Space, so trimming stops at them.
 */
#include "base/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

#include "base/utf8.h"

namespace vestrim {

bool is_white_space(char32_t cp) {
  // ASCII skips ICU: among ASCII characters, only space and tab through carriage return are
  // White_Space.
  if (cp < 0x80) return cp == ' ' || (cp >= 0x09 && cp <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE) != 0;
}

std::string_view trim_white_space_start(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!is_white_space(next_code_point(text, next))) break;
    pos = next;
  }
  return text.substr(pos);
}

std::string_view trim_white_space_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t prev = end;
    if (!is_white_space(prev_code_point(text, prev))) break;
    end = prev;
  }
  return text.substr(0, end);
}

std::string_view trim_white_space(std::string_view text) {
  return trim_white_space_end(trim_white_space_start(text));
}

std::string_view trim_bytes(std::string_view text, std::string_view bytes) {
  const auto first = text.find_first_not_of(bytes);
  // When every byte is in the set, this returns an empty view at the end of text.
  if (first == std::string_view::npos) return text.substr(text.size());
  const auto last = text.find_last_not_of(bytes);
  return text.substr(first, last - first + 1);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // The per-byte form changes only 'A' to 'Z', so multibyte UTF-8 sequences pass through
  // untouched.
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool ascii_iends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && ascii_iequals(text.substr(text.size() - suffix.size()), suffix);
}

std::string full_upper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = next_code_point(text, pos);
    if (cp < 0x80) {
      out.push_back(ascii_upper(static_cast<char>(cp)));
      continue;
    }
    // Full mapping of one code point through ICU (may expand, 'ß' -> "SS").
    UChar src[2];
    int32_t src_len = 0;
    // One code point needs at most two UTF-16 units, so src cannot overflow.
    U16_APPEND_UNSAFE(src, src_len, static_cast<UChar32>(cp));
    UChar dst[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_strToUpper(dst, 8, src, src_len, "", &status);
    // If ICU fails or the mapping needs more than eight units, the code point is kept unchanged.
    if (U_FAILURE(status) || n > 8) {
      append_utf8(out, cp);
      continue;
    }
    for (int32_t i = 0; i < n;) {
      UChar32 c;
      U16_NEXT(dst, i, n, c);
      append_utf8(out, static_cast<char32_t>(c));
    }
  }
  return out;
}

}  // namespace vestrim
