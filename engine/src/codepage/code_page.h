#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_reader.h"

namespace vestrim::codepage {

class TextDecoder;

// Text decoded from a Windows code page.
struct CodePageDecode {
  std::string text;             // UTF-8
  std::uint64_t undefined = 0;  // byte sequences without a mapping, each now U+FFFD
  bool supported = true;        // false: nothing here decodes the page; the text is Latin-1
};

// The decoder of a code page number as Windows numbers them, or none when
// nothing here decodes the page. The engine's own tables serve 0 and 1252
// (Windows-1252), 1250, 1251 and 1253-1258, 932, 936 (also 20936, 51936),
// 949 (also 51949), 950, 1200 (UTF-16LE), 65001 (UTF-8), 20127 and 28591
// (Latin-1), 28605 (ISO-8859-15) and 50220-50222 (ISO-2022-JP); ICU serves
// the other common pages by their standard names (866 IBM866, 874
// windows-874, 20866 KOI8-R, 28592 ISO-8859-2, 10000 macintosh, ...).
std::optional<TextDecoder> code_page_decoder(std::uint32_t code_page);

// The code pages that code_page_decoder gives to ICU, in ascending order.
std::vector<std::uint32_t> icu_code_pages();

// Decodes `bytes` in the code page `code_page` (a number as an Outlook
// message stores it, read unsigned). A page that nothing here decodes is
// read as Latin-1 with `supported` false. Never fails.
CodePageDecode decode_code_page(std::int32_t code_page, Bytes bytes);

}  // namespace vestrim::codepage
