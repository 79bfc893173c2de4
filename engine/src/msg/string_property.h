#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "cfb/cfb_file.h"

namespace vestrim::msg {

// An 8-bit string decoded in a Windows code page.
struct CodePageText {
  std::string text;             // UTF-8
  bool supported = true;        // the code page is one this reader knows
  std::uint64_t undefined = 0;  // byte sequences the page does not define, each now U+FFFD
};

// Decodes an 8-bit string property in `code_page`. An unknown page is read as
// Latin-1 with `supported` false.
CodePageText decode_8bit_string(Bytes bytes, std::uint32_t code_page);

// UTF-16LE string property bytes as UTF-8: an odd last byte is ignored,
// unpaired surrogates become U+FFFD and trailing NULs are removed.
std::string decode_unicode_string(Bytes bytes);

// The string property `id` of the storage at `path`, whose children are
// `children`: from its Unicode stream when there is one, else from its 8-bit
// stream in `code_page`; empty when absent or unreadable. Problems decoding
// 8-bit text are appended to `notes`. Trailing NULs are removed.
std::string read_string_property(const cfb::CfbFile& cfb, const cfb::CfbPath& path,
                                 std::span<const cfb::CfbChild> children, std::uint16_t id,
                                 std::uint32_t code_page, std::vector<std::string>& notes);

}  // namespace vestrim::msg
