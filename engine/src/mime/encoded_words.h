#pragma once

#include <string>
#include <string_view>

namespace vestrim::mime {

// Decodes the RFC 2047 encoded words ("=?charset?B|Q?text?=") of one header
// value. White space between two encoded words is dropped; an "=?" that is
// never closed stays as text; an unknown charset reads as Latin-1.
std::string decode_encoded_words(std::string_view value);

}  // namespace vestrim::mime
