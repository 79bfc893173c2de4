#pragma once

#include <cstdint>
#include <string>

#include "base/byte_reader.h"

namespace vestrim::codepage {

// Appends the text of ISO-2022-JP bytes (RFC 1468) to `out`, as Windows
// reads them (code pages 50220-50222): the JIS X 0208 pairs through the
// code page 932 table, so that the NEC and IBM extensions Japanese mail
// programs write (①, ㈱, №, ...) are read too; JIS X 0201 Roman and
// half-width katakana (ESC ( I, or SO ... SI) as well. Gives the number of
// sequences that have no mapping (an unknown escape, an undefined pair, an
// odd byte at the end of a pair run, a byte above 0x7F), each now U+FFFD.
std::uint64_t decode_iso_2022_jp(Bytes bytes, std::string& out);

}  // namespace vestrim::codepage
