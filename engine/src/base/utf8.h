#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vestrim {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Lossy UTF-8: well-formed UTF-8 is copied unchanged and each maximal
// ill-formed subsequence becomes one U+FFFD (the Unicode Standard's
// "substitution of maximal subparts", as the WHATWG UTF-8 decoder does).
// A byte order mark is kept.
std::string lossy_utf8(std::string_view bytes);
std::string lossy_utf8(std::span<const std::uint8_t> bytes);
// Appends the lossy UTF-8 of `bytes` to `out`; gives the number of
// ill-formed subsequences replaced.
std::size_t append_lossy_utf8(std::string& out, std::string_view bytes);

// Lossy UTF-8 in which every control character, C0 (U+0000 to U+001F), DEL
// (U+007F) and C1 (U+0080 to U+009F), and the LINE and PARAGRAPH SEPARATOR
// (U+2028, U+2029) are shown as U+FFFD: for text from the input placed
// inside a line of our own, which must neither break that line, for a
// reader that splits text on Unicode line boundaries either, nor pass a
// terminal escape sequence on. Other format characters, such as the
// bidirectional marks of right-to-left text, are kept.
std::string printable_utf8(std::string_view bytes);

// Makes room in `out` for `more` further bytes, growing it geometrically:
// callers append many short pieces to one string, and an exact reserve
// reallocates on every call with libc++, which makes such a loop quadratic.
inline void reserve_more(std::string& out, std::size_t more) {
  const std::size_t needed = out.size() + more;
  if (needed > out.capacity()) out.reserve(needed > 2 * out.capacity() ? needed : 2 * out.capacity());
}

// Appends the UTF-8 form of a code point; surrogates and values past
// U+10FFFF are written as U+FFFD.
void append_utf8(std::string& out, char32_t cp);

// Decodes the code point at `pos` of text that is already well-formed UTF-8
// and advances `pos` past it. An ill-formed sequence gives U+FFFD and
// advances by its maximal subpart, so any input is walked safely.
char32_t next_code_point(std::string_view text, std::size_t& pos);

// The end of the run of ASCII bytes (below 0x80) that starts at `pos`: text
// is walked a run at a time where a character needs no decoding.
std::size_t ascii_run_end(std::string_view text, std::size_t pos);

// The code point that ends just before `end`, moving `end` back past it.
char32_t prev_code_point(std::string_view text, std::size_t& end);

}  // namespace vestrim
