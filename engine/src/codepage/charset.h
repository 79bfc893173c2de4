#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/byte_reader.h"

namespace vestrim::codepage {

class TextDecoder;

// Text decoded according to a MIME charset label.
struct CharsetDecode {
  std::string text;        // UTF-8
  bool recognised = true;  // false: unknown label, the text was read as Latin-1
};

// The decoder of a MIME charset label (a Content-Type charset parameter, an
// RFC 2047 word's charset, an RFC 2231 value's charset), or none when the
// label names no charset known here. The label is trimmed of white space,
// then of '"' at either end, and lower-cased (ASCII only). UTF-8 (also for
// "ascii", "us-ascii" and the empty label), Latin-1 (read as Windows-1252,
// as mail readers do), ISO-8859-15, ISO-2022-JP and the Windows code pages
// the engine has tables of are read with the engine's decoders, under every
// name ICU's alias table gives them too; any other label ICU's alias table
// holds is read with ICU.
std::optional<TextDecoder> charset_decoder(std::string_view label);

// Decodes `data` by the charset `label`. A label that names no known
// charset is read as Latin-1 with `recognised` false. Each sequence the
// charset does not map becomes one U+FFFD. Never fails.
CharsetDecode decode_charset(Bytes data, std::string_view label);

}  // namespace vestrim::codepage
