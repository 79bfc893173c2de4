#pragma once

#include <string>
#include <string_view>

namespace vestrim::lib {

// Keeps every character that is alphanumeric in the Unicode sense (Alphabetic,
// or general category Nd, Nl, No) and the five characters space, '-', '_',
// '.' and '@'; every other character becomes one '_'. The result has as many
// characters as the input. Input that is not UTF-8 is read lossily first.
std::string sanitize_file_name(std::string_view text);

// The name of a message's PDF before ".pdf": "sender - subject - date",
// sanitised, trimmed and cut to 120 characters, or fewer where those would
// pass 228 bytes (so that a numbered name stays within 255 bytes).
std::string pdf_base_name(std::string_view from, std::string_view subject, std::string_view date);

}  // namespace vestrim::lib
