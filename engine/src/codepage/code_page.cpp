/*
 * Maps Windows code page numbers to decoders. A switch sends the pages the engine has tables of to
 * its built-in TextDecoders. Every other number is looked up by binary search in a sorted table of
 * standard charset names, which is then resolved through icu_converter_name to an ICU decoder.
 * decode_code_page wraps the lookup and falls back to Latin-1, marking the result unsupported.
 * icu_code_pages exposes the table's numbers so that each one can be checked to open.
 */
#include "codepage/code_page.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "codepage/code_page_tables.h"
#include "codepage/text_decoder.h"
#include "codepage/western.h"

namespace vestrim::codepage {
namespace {

// One row of the ICU table: a Windows page number and the charset name passed to
// icu_converter_name.
struct StandardName {
  std::uint32_t code_page;
  const char* name;  // as IANA or Windows registers it; ICU's alias table holds each
};

// The code pages the engine has no table of, by the name of the charset
// each stands for, in code-page order. Pages whose converter Debian's ICU
// data leaves out (1361 Johab, the Macintosh Arabic, Hebrew, Thai and
// Croatian pages) are not listed.
constexpr StandardName kIcuPages[] = {
    {37, "ibm037"},           {437, "ibm437"},           {500, "ibm500"},
    {708, "asmo-708"},        {720, "dos-720"},          {737, "ibm737"},
    {775, "ibm775"},          {850, "ibm850"},           {852, "ibm852"},
    {855, "ibm855"},          {857, "ibm857"},           {858, "ibm00858"},
    {860, "ibm860"},          {861, "ibm861"},           {862, "dos-862"},
    {863, "ibm863"},          {864, "ibm864"},           {865, "ibm865"},
    {866, "ibm866"},          {869, "ibm869"},           {870, "ibm870"},
    {874, "windows-874"},     {875, "cp875"},            {1026, "ibm1026"},
    {1047, "ibm1047"},        {1140, "ibm01140"},        {1141, "ibm01141"},
    {1142, "ibm01142"},       {1143, "ibm01143"},        {1144, "ibm01144"},
    {1145, "ibm01145"},       {1146, "ibm01146"},        {1147, "ibm01147"},
    {1148, "ibm01148"},       {1149, "ibm01149"},        {1201, "utf-16be"},
    {10000, "macintosh"},     {10006, "x-mac-greek"},    {10007, "x-mac-cyrillic"},
    {10029, "x-mac-ce"},      {10081, "x-mac-turkish"},  {12000, "utf-32le"},
    {12001, "utf-32be"},
    {20866, "koi8-r"},        {20932, "euc-jp"},         {21866, "koi8-u"},
    {28592, "iso-8859-2"},    {28593, "iso-8859-3"},     {28594, "iso-8859-4"},
    {28595, "iso-8859-5"},    {28596, "iso-8859-6"},     {28597, "iso-8859-7"},
    {28598, "iso-8859-8"},    {28599, "iso-8859-9"},     {28603, "iso-8859-13"},
    {38598, "iso-8859-8-i"},  {50225, "iso-2022-kr"},    {51932, "euc-jp"},
    {52936, "hz-gb-2312"},    {54936, "gb18030"},        {65000, "utf-7"},
};

// The lower_bound in icu_page_decoder needs the rows in ascending page order. An entry put in the
// wrong place fails the build instead of silently never being found.
static_assert(std::is_sorted(std::begin(kIcuPages), std::end(kIcuPages),
                             [](const StandardName& a, const StandardName& b) { return a.code_page < b.code_page; }));

// lower_bound gives the first row whose page is not below `code_page`. Page 10001 lands on the
// 10006 row, the numbers differ, and the result is none.
std::optional<TextDecoder> icu_page_decoder(std::uint32_t code_page) {
  const auto* page = std::lower_bound(std::begin(kIcuPages), std::end(kIcuPages), code_page,
                                      [](const StandardName& entry, std::uint32_t cp) { return entry.code_page < cp; });
  if (page == std::end(kIcuPages) || page->code_page != code_page) return std::nullopt;
  // When icu_converter_name gives no converter for the name, the page counts as one nothing here
  // decodes.
  const std::optional<const char*> converter = icu_converter_name(page->name);
  if (!converter) return std::nullopt;
  return TextDecoder::icu(*converter);
}

}  // namespace

std::optional<TextDecoder> code_page_decoder(std::uint32_t code_page) {
  switch (code_page) {
    // Page 0 is read exactly as 1252.
    case 0:
    case 1252: return TextDecoder::windows_1252();
    case 1200: return TextDecoder::utf16le();
    case 1250: return TextDecoder::single_byte(kSingleByte1250);
    case 1251: return TextDecoder::single_byte(kSingleByte1251);
    case 1253: return TextDecoder::single_byte(kSingleByte1253);
    case 1254: return TextDecoder::single_byte(kSingleByte1254);
    case 1255: return TextDecoder::single_byte(kSingleByte1255);
    case 1256: return TextDecoder::single_byte(kSingleByte1256);
    case 1257: return TextDecoder::single_byte(kSingleByte1257);
    case 1258: return TextDecoder::single_byte(kSingleByte1258);
    case 932: return TextDecoder::double_byte(DbcsPage::k932);
    case 936:
    case 20936:
    case 51936: return TextDecoder::double_byte(DbcsPage::k936);
    case 949:
    case 51949: return TextDecoder::double_byte(DbcsPage::k949);
    case 950: return TextDecoder::double_byte(DbcsPage::k950);
    case 65001: return TextDecoder::utf8();
    // 20127 shares the Latin-1 decoder, so 0x80 decodes as U+0080 instead of being counted
    // undefined.
    case 20127:  // not cut to 7 bits
    case 28591: return TextDecoder::latin1();
    case 28605: return TextDecoder::iso_8859_15();
    case 50220:
    case 50221:
    case 50222: return TextDecoder::iso_2022_jp();
    // Every page not handled by a case above, including negative numbers cast from
    // decode_code_page, is tried against the ICU table.
    default: return icu_page_decoder(code_page);
  }
}

// Copies the page numbers in table order, which the static_assert keeps ascending.
std::vector<std::uint32_t> icu_code_pages() {
  std::vector<std::uint32_t> pages;
  for (const StandardName& page : kIcuPages) pages.push_back(page.code_page);
  return pages;
}

CodePageDecode decode_code_page(std::int32_t code_page, Bytes bytes) {
  CodePageDecode result;
  // Stored as a 32-bit number; -1 is the page 4294967295.
  if (std::optional<TextDecoder> decoder = code_page_decoder(static_cast<std::uint32_t>(code_page))) {
    // The decoder appends to the empty text, and the count it returns becomes `undefined`.
    result.undefined = decoder->decode(bytes, result.text);
  } else {
    // Latin-1 maps every byte, so `undefined` stays 0 and only `supported` signals the fallback.
    result.text = decode_latin1(bytes);
    result.supported = false;
  }
  return result;
}

}  // namespace vestrim::codepage
