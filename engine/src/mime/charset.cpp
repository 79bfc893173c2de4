#include "mime/charset.h"

#include <array>
#include <string_view>

#include "base/text.h"
#include "base/utf8.h"

namespace vestrim::mime {
namespace {

// Bytes 0x80 to 0x9F of the WHATWG windows-1252 index. The five bytes that
// Windows leaves undefined map to the C1 control of the same value.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

enum class Decoder { Utf8, Latin1, Windows1252, Unknown };

Decoder decoder_for(std::string_view label) {
  const std::string name = ascii_lower(trim_bytes(trim_white_space(label), "\""));
  if (name.empty() || name == "utf8" || name == "utf-8" || name == "ascii" || name == "us-ascii") {
    return Decoder::Utf8;
  }
  if (name == "latin1" || name == "latin-1" || name == "iso8859-1" || name == "iso-8859-1") {
    return Decoder::Latin1;
  }
  // ISO-8859-15 is read with the Windows-1252 table on purpose: close enough
  // for Western text, though its 0xA4 then gives U+00A4, not the euro sign.
  if (name == "cp1252" || name == "windows-1252" || name == "iso-8859-15") {
    return Decoder::Windows1252;
  }
  return Decoder::Unknown;
}

void append_latin1(std::span<const std::uint8_t> data, std::string& out) {
  for (const std::uint8_t b : data) append_utf8(out, b);
}

}  // namespace

std::string decode_latin1(std::span<const std::uint8_t> data) {
  std::string out;
  out.reserve(data.size());
  append_latin1(data, out);
  return out;
}

void decode_windows_1252(std::span<const std::uint8_t> data, std::string& out) {
  for (const std::uint8_t b : data) {
    if (b >= 0x80 && b <= 0x9F) {
      append_utf8(out, kWindows1252High[static_cast<std::size_t>(b - 0x80)]);
    } else {
      append_utf8(out, b);
    }
  }
}

CharsetDecode decode_charset(std::span<const std::uint8_t> data, std::string_view label) {
  CharsetDecode result;
  result.text.reserve(data.size());
  switch (decoder_for(label)) {
    case Decoder::Utf8:
      append_lossy_utf8(result.text,
                        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
      break;
    case Decoder::Latin1:
      append_latin1(data, result.text);
      break;
    case Decoder::Windows1252:
      decode_windows_1252(data, result.text);
      break;
    case Decoder::Unknown:
      append_latin1(data, result.text);
      result.recognised = false;
      break;
  }
  return result;
}

}  // namespace vestrim::mime
