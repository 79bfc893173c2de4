#pragma once

#include <cstdint>
#include <string>

#include "base/byte_reader.h"

namespace vestrim::codepage {

// Text decoded from a Windows code page.
struct CodePageDecode {
  std::string text;             // UTF-8
  std::uint64_t undefined = 0;  // byte sequences without a mapping, each now U+FFFD
};

// Decodes `bytes` in the Windows code page `code_page` (a number as an
// Outlook message stores it): 0 and 1252 Windows-1252; 1250, 1251 and
// 1253-1258 the single-byte pages; 932, 936 (also 20936, 51936), 949 (also
// 51949) and 950 the double-byte pages; 1200 UTF-16LE; 65001 UTF-8; any other
// number, 20127 and 28591 among them, Latin-1. Never fails.
CodePageDecode decode_code_page(std::int32_t code_page, Bytes bytes);

}  // namespace vestrim::codepage
