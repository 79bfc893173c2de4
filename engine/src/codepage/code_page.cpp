#include "codepage/code_page.h"

#include <string_view>

#include "base/utf8.h"
#include "codepage/code_page_tables.h"
#include "codepage/dbcs_table.h"
#include "codepage/single_byte.h"
#include "mime/charset.h"

namespace vestrim::codepage {
namespace {

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-16LE: an odd final byte is dropped and counted; every unpaired
// surrogate is one counted U+FFFD, and the unit after an unpaired high
// surrogate is read afresh.
CodePageDecode decode_utf16le(Bytes bytes) {
  CodePageDecode result;
  result.text.reserve(bytes.size() + bytes.size() / 2);
  const std::size_t units = bytes.size() / 2;
  const auto unit_at = [bytes](std::size_t u) {
    return static_cast<char32_t>(bytes::le_or<std::uint16_t>(bytes, 2 * u, 0));
  };
  std::size_t u = 0;
  while (u < units) {
    const char32_t unit = unit_at(u);
    if (is_high_surrogate(unit) && u + 1 < units && is_low_surrogate(unit_at(u + 1))) {
      append_utf8(result.text, 0x10000 + ((unit - 0xD800) << 10) + (unit_at(u + 1) - 0xDC00));
      u += 2;
      continue;
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      append_utf8(result.text, kReplacementChar);
      ++result.undefined;
    } else {
      append_utf8(result.text, unit);
    }
    ++u;
  }
  if (bytes.size() % 2 != 0) ++result.undefined;
  return result;
}

// UTF-8: each maximal ill-formed subpart (an incomplete sequence at the end
// included) is one counted U+FFFD.
CodePageDecode decode_utf8(Bytes bytes) {
  constexpr std::string_view kEncodedReplacement = "\xEF\xBF\xBD";
  const std::string_view input(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  CodePageDecode result;
  result.text.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < input.size()) {
    const std::size_t start = pos;
    const char32_t cp = next_code_point(input, pos);
    const std::string_view taken = input.substr(start, pos - start);
    if (cp == kReplacementChar && taken != kEncodedReplacement) {
      ++result.undefined;
      append_utf8(result.text, kReplacementChar);
    } else {
      result.text.append(taken);
    }
  }
  return result;
}

CodePageDecode decode_single_byte_page(Bytes bytes, const SingleByteTable& table) {
  CodePageDecode result;
  result.text.reserve(bytes.size() + bytes.size() / 2);
  decode_single_byte(bytes, table, result.text, result.undefined);
  return result;
}

}  // namespace

CodePageDecode decode_code_page(std::int32_t code_page, Bytes bytes) {
  switch (code_page) {
    case 0:
    case 1252:
      return {mime::decode_charset(bytes, "windows-1252").text, 0};
    case 1200: return decode_utf16le(bytes);
    case 1250: return decode_single_byte_page(bytes, kSingleByte1250);
    case 1251: return decode_single_byte_page(bytes, kSingleByte1251);
    case 1253: return decode_single_byte_page(bytes, kSingleByte1253);
    case 1254: return decode_single_byte_page(bytes, kSingleByte1254);
    case 1255: return decode_single_byte_page(bytes, kSingleByte1255);
    case 1256: return decode_single_byte_page(bytes, kSingleByte1256);
    case 1257: return decode_single_byte_page(bytes, kSingleByte1257);
    case 1258: return decode_single_byte_page(bytes, kSingleByte1258);
    case 932: return decode_double_byte(dbcs_table(DbcsPage::k932), bytes);
    case 936:
    case 20936:
    case 51936:
      return decode_double_byte(dbcs_table(DbcsPage::k936), bytes);
    case 949:
    case 51949:
      return decode_double_byte(dbcs_table(DbcsPage::k949), bytes);
    case 950: return decode_double_byte(dbcs_table(DbcsPage::k950), bytes);
    case 65001: return decode_utf8(bytes);
    default:  // 20127, 28591 and every number not listed
      return {mime::decode_latin1(bytes), 0};
  }
}

}  // namespace vestrim::codepage
