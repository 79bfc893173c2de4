#include "msg/rtf_code_pages.h"

#include <iterator>

#include "codepage/code_page.h"
#include "msg/limits.h"

namespace vestrim::msg {
namespace {

struct CharsetPage {
  std::int64_t charset;
  std::uint32_t code_page;
};

// The font character sets of RTF ("\fcharsetN", the Windows GDI charset
// numbers) whose text is in a code page of its own.
constexpr CharsetPage kCharsetPages[] = {
    {128, 932},   // SHIFTJIS_CHARSET
    {129, 949},   // HANGUL_CHARSET
    {134, 936},   // GB2312_CHARSET
    {136, 950},   // CHINESEBIG5_CHARSET
    {161, 1253},  // GREEK_CHARSET
    {162, 1254},  // TURKISH_CHARSET
    {163, 1258},  // VIETNAMESE_CHARSET
    {177, 1255},  // HEBREW_CHARSET
    {178, 1256},  // ARABIC_CHARSET
    {186, 1257},  // BALTIC_CHARSET
    {204, 1251},  // RUSSIAN_CHARSET
    {222, 874},   // THAI_CHARSET
    {238, 1250},  // EASTEUROPE_CHARSET
};

// The character set code a group state keeps for "\fcharsetN": 2 and up
// for a set in the table, else the document's.
std::uint8_t charset_code(std::int64_t charset) {
  for (std::size_t i = 0; i < std::size(kCharsetPages); ++i) {
    if (kCharsetPages[i].charset == charset) return static_cast<std::uint8_t>(i + 2);
  }
  return RtfCodePages::kDocumentCharset;
}

}  // namespace

// Room for every decoder is made at once: a reference decoder() gave stays
// valid while the next is added.
RtfCodePages::RtfCodePages() { decoders_.reserve(kMaxRtfCodePages); }

void RtfCodePages::set_document_page(std::optional<std::int64_t> page) {
  if (page && *page >= 0 && *page <= UINT32_MAX) document_page_ = static_cast<std::uint32_t>(*page);
}

void RtfCodePages::set_default_font(std::optional<std::int64_t> font) {
  if (font && *font >= 0) default_font_ = *font;
}

void RtfCodePages::define_font(std::optional<std::int64_t> font) {
  defining_font_ = font && *font >= 0 ? *font : -1;
}

void RtfCodePages::set_font_charset(std::optional<std::int64_t> charset) {
  if (defining_font_ < 0 || !charset) return;
  const std::uint8_t code = charset_code(*charset);
  if (code == kDocumentCharset) {
    font_charsets_.erase(defining_font_);
  } else if (font_charsets_.size() < kMaxRtfFonts || font_charsets_.contains(defining_font_)) {
    font_charsets_[defining_font_] = code;
  }
}

std::uint8_t RtfCodePages::charset_of_font(std::optional<std::int64_t> font) const {
  if (!font || font_charsets_.empty()) return kDocumentCharset;
  const auto it = font_charsets_.find(*font);
  return it == font_charsets_.end() ? kDocumentCharset : it->second;
}

std::uint32_t RtfCodePages::page_of_font_charset(std::uint8_t charset) const {
  if (charset == kNoFont && default_font_ >= 0) charset = charset_of_font(default_font_);
  if (charset >= 2 && charset - 2u < std::size(kCharsetPages)) return kCharsetPages[charset - 2u].code_page;
  return document_page_;
}

codepage::TextDecoder& RtfCodePages::decoder(std::uint32_t page) {
  for (auto& [known, decoder] : decoders_) {
    if (known == page) return decoder;
  }
  if (decoders_.size() == kMaxRtfCodePages) return windows_1252_;
  std::optional<codepage::TextDecoder> decoder = codepage::code_page_decoder(page);
  decoders_.emplace_back(page, decoder ? std::move(*decoder) : codepage::TextDecoder::windows_1252());
  return decoders_.back().second;
}

}  // namespace vestrim::msg
