#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vestrim::mime {

// Text decoded according to a MIME charset label.
struct CharsetDecode {
  std::string text;         // UTF-8
  bool recognised = true;   // false: unknown label, the text was read as Latin-1
};

// Decodes `data` by the charset `label` (a Content-Type charset parameter, an
// RFC 2047 word's charset, an RFC 2231 value's charset, or "windows-1252").
// Only UTF-8 (also for "ascii" and the empty label), Latin-1 and
// Windows-1252 (also for "iso-8859-15") are known; any other label is read
// as Latin-1 with `recognised` false. Never fails.
CharsetDecode decode_charset(std::span<const std::uint8_t> data, std::string_view label);

// Each byte becomes the code point of the same value (U+0000 to U+00FF).
std::string decode_latin1(std::span<const std::uint8_t> data);

// Appends the Windows-1252 reading of `data` to `out` (WHATWG windows-1252
// index: the five undefined bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D become the
// C1 controls of the same value). The caller reserves `out`.
void decode_windows_1252(std::span<const std::uint8_t> data, std::string& out);

}  // namespace vestrim::mime
