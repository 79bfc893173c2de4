#pragma once

#include <string>

#include "base/byte_reader.h"

// The Western single-byte charsets that need no stored table: each byte is
// one character, so none of these decoders ever meets an undefined byte.
namespace vestrim::codepage {

// Each byte becomes the code point of the same value (U+0000 to U+00FF).
std::string decode_latin1(Bytes data);
void append_latin1(Bytes data, std::string& out);

// Appends the Windows-1252 reading of `data` to `out` (WHATWG windows-1252
// index: the five undefined bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D become the
// C1 controls of the same value).
void decode_windows_1252(Bytes data, std::string& out);

// Appends the ISO-8859-15 reading of `data` to `out`: Windows-1252 with the
// eight characters by which ISO-8859-15 differs from Latin-1 (0xA4 the euro
// sign, 0xA6 Š, 0xA8 š, 0xB4 Ž, 0xB8 ž, 0xBC Œ, 0xBD œ, 0xBE Ÿ). Bytes
// 0x80-0x9F keep their Windows-1252 meaning, as mail readers give them.
void decode_iso_8859_15(Bytes data, std::string& out);

}  // namespace vestrim::codepage
