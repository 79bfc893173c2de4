#include "codepage/charset.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/text.h"
#include "codepage/code_page.h"
#include "codepage/limits.h"
#include "codepage/text_decoder.h"
#include "codepage/western.h"

namespace vestrim::codepage {
namespace {

struct LabelPage {
  std::string_view label;  // normalised
  std::uint32_t code_page;
};

// The labels read with the engine's own decoders, by the code page whose
// decoder reads them, so that a .eml and a .msg of the same text read
// alike.
constexpr LabelPage kEngineLabels[] = {
    {"", 65001},           {"utf8", 65001},        {"utf-8", 65001},
    // 8-bit bytes labelled ASCII that form UTF-8 come through as the
    // characters they encode.
    {"ascii", 65001},      {"us-ascii", 65001},
    // Latin-1 labels read 0x80-0x9F as Windows-1252, as browsers and mail
    // readers do: Windows mail programs label their punctuation so.
    {"latin1", 1252},      {"latin-1", 1252},      {"iso8859-1", 1252},
    {"iso-8859-1", 1252},  {"cp1252", 1252},       {"windows-1252", 1252},
    {"iso-8859-15", 28605}, {"iso-2022-jp", 50220},
    {"shift_jis", 932},    {"sjis", 932},          {"windows-31j", 932},
    {"cp932", 932},        {"gb2312", 936},        {"gbk", 936},
    {"x-gbk", 936},        {"cp936", 936},         {"euc-kr", 949},
    {"ks_c_5601-1987", 949}, {"cp949", 949},       {"big5", 950},
    {"cp950", 950},        {"windows-1250", 1250}, {"cp1250", 1250},
    {"windows-1251", 1251}, {"cp1251", 1251},      {"windows-1253", 1253},
    {"cp1253", 1253},      {"windows-1254", 1254}, {"cp1254", 1254},
    {"windows-1255", 1255}, {"cp1255", 1255},      {"windows-1256", 1256},
    {"cp1256", 1256},      {"windows-1257", 1257}, {"cp1257", 1257},
    {"windows-1258", 1258}, {"cp1258", 1258},
};

std::optional<std::uint32_t> engine_label_page(std::string_view label) {
  for (const LabelPage& entry : kEngineLabels) {
    if (entry.label == label) return entry.code_page;
  }
  return std::nullopt;
}

// The ICU converters that stand for the charsets of the engine's labels:
// another name ICU knows for one of them ("l1", "ms_kanji", "csbig5") is
// read with the engine's decoder, like the label itself.
const std::vector<std::pair<const char*, std::uint32_t>>& engine_converters() {
  static const std::vector<std::pair<const char*, std::uint32_t>> converters = [] {
    std::vector<std::pair<const char*, std::uint32_t>> found;
    for (const LabelPage& entry : kEngineLabels) {
      if (const std::optional<const char*> name = icu_converter_name(entry.label)) {
        found.emplace_back(*name, entry.code_page);
      }
    }
    return found;
  }();
  return converters;
}

}  // namespace

std::optional<TextDecoder> charset_decoder(std::string_view label) {
  const std::string_view trimmed = trim_bytes(trim_white_space(label), "\"");
  if (trimmed.size() > kMaxCharsetName) return std::nullopt;
  const std::string name = ascii_lower(trimmed);
  if (const std::optional<std::uint32_t> page = engine_label_page(name)) return code_page_decoder(*page);
  const std::optional<const char*> converter = icu_converter_name(name);
  if (!converter) return std::nullopt;
  for (const auto& [engine_converter, page] : engine_converters()) {
    if (std::strcmp(engine_converter, *converter) == 0) return code_page_decoder(page);
  }
  return TextDecoder::icu(*converter);
}

CharsetDecode decode_charset(Bytes data, std::string_view label) {
  CharsetDecode result;
  if (std::optional<TextDecoder> decoder = charset_decoder(label)) {
    (void)decoder->decode(data, result.text);
  } else {
    result.text = decode_latin1(data);
    result.recognised = false;
  }
  return result;
}

}  // namespace vestrim::codepage
