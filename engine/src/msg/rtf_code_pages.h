#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "codepage/text_decoder.h"

namespace vestrim::msg {

// The code pages in which the "\'hh" escapes of one RTF document are read:
// the code page of the character set of the font in use, when its font
// table entry names one ("\fcharsetN"), else the document's ("\ansicpgN"),
// else Windows-1252.
class RtfCodePages {
 public:
  // The character sets of fonts as a group state keeps them.
  static constexpr std::uint8_t kNoFont = 0;            // no "\fN": the default font's
  static constexpr std::uint8_t kDocumentCharset = 1;   // a font without a page of its own

  RtfCodePages();

  // "\ansicpgN".
  void set_document_page(std::optional<std::int64_t> page);
  // "\deffN": the font of text before any "\fN".
  void set_default_font(std::optional<std::int64_t> font);
  // "\fN" inside the font table: the font that the words after it define.
  void define_font(std::optional<std::int64_t> font);
  // "\fcharsetN" inside the font table, for the font being defined.
  void set_font_charset(std::optional<std::int64_t> charset);

  // The character set of "\fN" outside the font table.
  std::uint8_t charset_of_font(std::optional<std::int64_t> font) const;
  // The code page of text whose font has the character set `charset`.
  std::uint32_t page_of(std::uint8_t charset) const {
    if (charset == kNoFont && default_font_ < 0) return document_page_;
    return page_of_font_charset(charset);
  }

  // The decoder of `page`; Windows-1252 for a page that nothing decodes, or
  // once the document has used as many pages as one may. The decoder stays
  // where it is while this object lives.
  codepage::TextDecoder& decoder(std::uint32_t page);

 private:
  std::uint32_t page_of_font_charset(std::uint8_t charset) const;

  std::uint32_t document_page_ = 1252;  // "\ansicpgN", else Windows-1252
  std::int64_t default_font_ = -1;
  std::int64_t defining_font_ = -1;
  // The fonts whose character set has a code page of its own.
  std::unordered_map<std::int64_t, std::uint8_t> font_charsets_;
  std::vector<std::pair<std::uint32_t, codepage::TextDecoder>> decoders_;
  codepage::TextDecoder windows_1252_ = codepage::TextDecoder::windows_1252();
};

}  // namespace vestrim::msg
