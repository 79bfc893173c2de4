#pragma once

#include <string>
#include <string_view>

namespace vestrim {

// Unicode White_Space property (ICU).
bool is_white_space(char32_t cp);

// Removes Unicode White_Space characters at both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_white_space_start(std::string_view text);
std::string_view trim_white_space_end(std::string_view text);

// Removes only the given ASCII bytes at both ends (for example " \t").
std::string_view trim_bytes(std::string_view text, std::string_view bytes);

// ASCII-only lower-casing: 'A' to 'Z' change, nothing else does.
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
// The value of an ASCII hexadecimal digit in either case, or -1 for any
// other character.
inline int hex_digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Whether a path holds a NUL byte. Such a path names no file: the system
// would take it only up to the NUL, which is another path.
inline bool holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);
bool ascii_iends_with(std::string_view text, std::string_view suffix);

// Full Unicode upper-case mapping of UTF-8 text ('ß' becomes "SS"), locale
// independent (ICU root locale).
std::string full_upper(std::string_view text);

}  // namespace vestrim
