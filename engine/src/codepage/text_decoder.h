#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/byte_reader.h"
#include "codepage/dbcs_table.h"
#include "codepage/icu_converter.h"
#include "codepage/single_byte.h"

namespace vestrim::codepage {

// The decoder of one charset or code page, for any number of texts. One of
// the engine's own decoders, or an ICU converter for the charsets the engine
// has no table of. Not to be shared between threads.
class TextDecoder {
 public:
  static TextDecoder utf8();
  static TextDecoder utf16le();
  static TextDecoder latin1();
  static TextDecoder windows_1252();
  static TextDecoder iso_8859_15();
  static TextDecoder single_byte(const SingleByteTable& table);
  static TextDecoder double_byte(DbcsPage page);
  static TextDecoder iso_2022_jp();
  // The ICU converter of a name from ICU's alias table (icu_converter_name);
  // none when ICU cannot open it.
  static std::optional<TextDecoder> icu(const char* converter_name);

  // Appends the text of `bytes` to `out`; gives the number of byte sequences
  // that have no mapping, each of which became one U+FFFD. The Latin-1,
  // Windows-1252 and ISO-8859-15 decoders map every byte.
  std::uint64_t decode(Bytes bytes, std::string& out);

  // Whether every byte is a character of its own (a single-byte table), so
  // that bytes may be decoded one at a time.
  bool reads_bytes_alone() const {
    return kind_ == Kind::Latin1 || kind_ == Kind::Windows1252 || kind_ == Kind::Iso8859_15 ||
           kind_ == Kind::SingleByte;
  }

  // Whether `byte` begins a character of two or more bytes.
  bool is_lead_byte(std::uint8_t byte) {
    return (kind_ == Kind::DoubleByte || kind_ == Kind::Icu) && is_multi_byte_lead(byte);
  }

 private:
  enum class Kind { Utf8, Utf16le, Latin1, Windows1252, Iso8859_15, SingleByte, DoubleByte, Iso2022Jp, Icu };
  explicit TextDecoder(Kind kind) : kind_(kind) {}
  bool is_multi_byte_lead(std::uint8_t byte);

  Kind kind_;
  const SingleByteTable* single_byte_ = nullptr;  // Kind::SingleByte
  DbcsPage double_byte_ = DbcsPage::k932;         // Kind::DoubleByte
  std::optional<IcuConverter> icu_;               // Kind::Icu
};

}  // namespace vestrim::codepage
