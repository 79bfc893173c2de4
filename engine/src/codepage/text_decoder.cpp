/*
 * Chooses a decoder when a TextDecoder is built. Each factory sets the Kind tag and, for table or
 * ICU kinds, the single payload field that kind reads. decode dispatches on the tag; every path
 * appends UTF-8 to `out` and returns the count of undefined sequences. is_multi_byte_lead is
 * reached only through the header's is_lead_byte guard, so it sees only the DoubleByte and Icu
 * kinds.
 */
#include "codepage/text_decoder.h"

#include <string_view>

#include "base/utf8.h"
#include "codepage/iso_2022_jp.h"
#include "codepage/western.h"

namespace vestrim::codepage {
namespace {

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-16LE: an odd final byte is dropped and counted; every unpaired
// surrogate is one counted U+FFFD, and the unit after an unpaired high
// surrogate is read afresh.
std::uint64_t decode_utf16le(Bytes bytes, std::string& out) {
  // One UTF-16 unit takes two bytes and becomes at most three UTF-8 bytes, so 1.5 times the input
  // covers the output; a surrogate pair takes four bytes and gives four.
  reserve_more(out, bytes.size() + bytes.size() / 2);
  std::uint64_t undefined = 0;
  const std::size_t units = bytes.size() / 2;
  const auto unit_at = [bytes](std::size_t u) {
    // The index stays below bytes.size() / 2, so the fallback 0 is never read; an odd last byte is
    // never part of a unit.
    return static_cast<char32_t>(bytes::le_or<std::uint16_t>(bytes, 2 * u, 0));
  };
  std::size_t u = 0;
  while (u < units) {
    const char32_t unit = unit_at(u);
    if (is_high_surrogate(unit) && u + 1 < units && is_low_surrogate(unit_at(u + 1))) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (unit_at(u + 1) - 0xDC00));
      u += 2;
      continue;
    }
    // Only the bad unit is consumed here, so the unit after a lone high surrogate gets its own
    // turn in the next pass.
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      append_utf8(out, kReplacementChar);
      ++undefined;
    } else {
      append_utf8(out, unit);
    }
    ++u;
  }
  if (bytes.size() % 2 != 0) ++undefined;
  return undefined;
}

}  // namespace

TextDecoder TextDecoder::utf8() { return TextDecoder(Kind::Utf8); }
TextDecoder TextDecoder::utf16le() { return TextDecoder(Kind::Utf16le); }
TextDecoder TextDecoder::latin1() { return TextDecoder(Kind::Latin1); }
TextDecoder TextDecoder::windows_1252() { return TextDecoder(Kind::Windows1252); }
TextDecoder TextDecoder::iso_8859_15() { return TextDecoder(Kind::Iso8859_15); }

TextDecoder TextDecoder::single_byte(const SingleByteTable& table) {
  TextDecoder decoder(Kind::SingleByte);
  // Only a pointer is kept, so the table must outlive the decoder; the named tables are constants.
  decoder.single_byte_ = &table;
  return decoder;
}

TextDecoder TextDecoder::double_byte(DbcsPage page) {
  TextDecoder decoder(Kind::DoubleByte);
  decoder.double_byte_ = page;
  return decoder;
}

TextDecoder TextDecoder::iso_2022_jp() { return TextDecoder(Kind::Iso2022Jp); }

std::optional<TextDecoder> TextDecoder::icu(const char* converter_name) {
  std::optional<IcuConverter> converter = IcuConverter::open(converter_name);
  if (!converter) return std::nullopt;
  TextDecoder decoder(Kind::Icu);
  // IcuConverter owns its converter through a unique_ptr, so it is moved in, not copied.
  decoder.icu_ = std::move(converter);
  return decoder;
}

std::uint64_t TextDecoder::decode(Bytes bytes, std::string& out) {
  std::uint64_t undefined = 0;
  switch (kind_) {
    case Kind::Utf8:
      // Each maximal ill-formed subpart, an incomplete sequence at the end
      // included, is one U+FFFD.
      return append_lossy_utf8(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    case Kind::Utf16le:
      return decode_utf16le(bytes, out);
    case Kind::Latin1:
      reserve_more(out, bytes.size());
      append_latin1(bytes, out);
      return 0;
    case Kind::Windows1252:
      reserve_more(out, bytes.size());
      decode_windows_1252(bytes, out);
      return 0;
    case Kind::Iso8859_15:
      reserve_more(out, bytes.size());
      decode_iso_8859_15(bytes, out);
      return 0;
    case Kind::SingleByte:
      // Each table entry is at most 0xFFFF and so gives at most three UTF-8 bytes per input byte.
      reserve_more(out, bytes.size() + bytes.size() / 2);
      decode_single_byte(bytes, *single_byte_, out, undefined);
      return undefined;
    case Kind::DoubleByte:
      // The page's table is fetched on each call, and the count is passed by reference.
      decode_double_byte(dbcs_table(double_byte_), bytes, out, undefined);
      return undefined;
    case Kind::Iso2022Jp:
      return decode_iso_2022_jp(bytes, out);
    case Kind::Icu:
      return icu_->decode(bytes, out);
  }
  // Reached only when kind_ holds no listed enumerator, in which case nothing is appended and 0 is
  // returned.
  return undefined;
}

bool TextDecoder::is_multi_byte_lead(std::uint8_t byte) {
  // For double-byte pages, lead status comes from the page's source tables, not from the built
  // rows.
  if (kind_ == Kind::DoubleByte) return codepage::is_lead_byte(dbcs_source(double_byte_), byte);
  // Any other caller is Kind::Icu (the guard in is_lead_byte), so icu_ is set.
  return icu_->is_lead_byte(byte);
}

}  // namespace vestrim::codepage
