#include "codepage/western.h"

#include <array>

#include "base/utf8.h"

namespace vestrim::codepage {
namespace {

// Bytes 0x80 to 0x9F of the WHATWG windows-1252 index. The five bytes that
// Windows leaves undefined map to the C1 control of the same value.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char32_t windows_1252_character(std::uint8_t b) {
  return b >= 0x80 && b <= 0x9F ? kWindows1252High[static_cast<std::size_t>(b - 0x80)] : b;
}

// The bytes at which ISO-8859-15 differs from Latin-1 (ISO/IEC 8859-15
// annex A).
char32_t iso_8859_15_character(std::uint8_t b) {
  switch (b) {
    case 0xA4: return 0x20AC;
    case 0xA6: return 0x0160;
    case 0xA8: return 0x0161;
    case 0xB4: return 0x017D;
    case 0xB8: return 0x017E;
    case 0xBC: return 0x0152;
    case 0xBD: return 0x0153;
    case 0xBE: return 0x0178;
    default: return windows_1252_character(b);
  }
}

}  // namespace

void append_latin1(Bytes data, std::string& out) {
  for (const std::uint8_t b : data) append_utf8(out, b);
}

std::string decode_latin1(Bytes data) {
  std::string out;
  out.reserve(data.size());
  append_latin1(data, out);
  return out;
}

void decode_windows_1252(Bytes data, std::string& out) {
  for (const std::uint8_t b : data) append_utf8(out, windows_1252_character(b));
}

void decode_iso_8859_15(Bytes data, std::string& out) {
  for (const std::uint8_t b : data) append_utf8(out, iso_8859_15_character(b));
}

}  // namespace vestrim::codepage
