/*
 * Builds the file names for message PDFs. sanitize_file_name walks the text code point by code
 * point after a lossy UTF-8 pass, so every later walk sees valid text, and replaces each character
 * that is not a letter, a number or one of five marks with '_'. pdf_base_name joins the sender's
 * display part, the subject and the first words of the date. It then sanitises the result, trims
 * white space and cuts it at a code-point boundary, within both the character and the byte limits
 * from lib/limits.h.
 */
#include "lib/output_name.h"

#include <unicode/uchar.h>

#include <cstddef>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"
#include "base/utf8.h"
#include "lib/limits.h"

namespace vestrim::lib {
namespace {

// Only the first words of a Date value go into the name (weekday, day, month, year).
constexpr std::size_t kDateWordsKept = 4;

// The five marks are checked before ICU; any other code point is kept only if ICU calls it
// Alphabetic or numbered (Nd, Nl, No).
bool keeps_in_file_name(char32_t cp) {
  if (cp == U' ' || cp == U'-' || cp == U'_' || cp == U'.' || cp == U'@') return true;
  const auto c = static_cast<UChar32>(cp);
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::string_view sender_part(std::string_view from) {
  std::string_view name = from.substr(0, from.find('<'));
  name = trim_bytes(trim_white_space(name), "\"");
  if (!name.empty()) return name;
  return trim_bytes(from, "<>");
}

// Splits on Unicode white space and joins the first kDateWordsKept words with single spaces. So
// "Mon,  2 Mar 2020 10:00:00 +0000" gives "Mon, 2 Mar 2020". The loop stops as soon as the fourth
// word has ended.
std::string date_part(std::string_view date) {
  std::string out;
  std::size_t words = 0;
  std::size_t pos = 0;
  std::size_t word_start = std::string_view::npos;
  auto end_word = [&](std::size_t end) {
    if (word_start == std::string_view::npos) return;
    if (words < kDateWordsKept) {
      if (!out.empty()) out.push_back(' ');
      out.append(date.substr(word_start, end - word_start));
    }
    ++words;
    word_start = std::string_view::npos;
  };
  while (pos < date.size() && words < kDateWordsKept) {
    const std::size_t at = pos;
    const char32_t cp = next_code_point(date, pos);
    if (is_white_space(cp)) {
      end_word(at);
    } else if (word_start == std::string_view::npos) {
      word_start = at;
    }
  }
  // Closes a word that runs to the end of the text; after a fourth word word_start is already
  // npos, so this does nothing.
  end_word(pos);
  return out;
}

}  // namespace

std::string sanitize_file_name(std::string_view text) {
  const std::string valid = lossy_utf8(text);
  std::string out;
  out.reserve(valid.size());
  std::size_t pos = 0;
  while (pos < valid.size()) {
    const std::size_t at = pos;
    const char32_t cp = next_code_point(valid, pos);
    if (keeps_in_file_name(cp)) {
      // Copies the code point's own bytes, so a multibyte character stays whole, while a replaced
      // one becomes a single '_' whatever its byte length.
      out.append(valid, at, pos - at);
    } else {
      out.push_back('_');
    }
  }
  return out;
}

std::string pdf_base_name(std::string_view from, std::string_view subject, std::string_view date) {
  const std::string joined = fmt::format("{} - {} - {}", sender_part(from),
                                         subject.empty() ? std::string_view("(no subject)") : subject,
                                         date_part(date));
  const std::string safe = sanitize_file_name(joined);
  const std::string_view trimmed = trim_white_space(safe);
  std::size_t pos = 0;
  // Counts characters up to kMaxBaseNameChars but stops before any code point whose last byte
  // would pass kMaxBaseNameBytes, so the cut never splits a character.
  for (std::size_t chars = 0; pos < trimmed.size() && chars < kMaxBaseNameChars; ++chars) {
    std::size_t next = pos;
    (void)next_code_point(trimmed, next);
    if (next > kMaxBaseNameBytes) break;
    pos = next;
  }
  return std::string(trimmed.substr(0, pos));
}

}  // namespace vestrim::lib
