/*
 * Reads MAPI string properties from a compound-file storage as UTF-8. read_string_property checks
 * the storage's child listing before opening any stream and prefers the UTF-16LE stream over the
 * 8-bit one. It decodes 8-bit text in the given code page and rereads all of it as Windows-1252
 * when that page leaves sequences undefined. Each fallback appends a note, and trailing NULs are
 * stripped last.
 */
#include "msg/string_property.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "codepage/code_page.h"
#include "msg/property_stream.h"

namespace vestrim::msg {
namespace {

constexpr std::uint32_t kWindows1252 = 1252;

// Interior NULs stay: "abc\0\0" gives 2 and is resized to 3; an empty or all-NUL string gives npos
// and becomes empty.
void remove_trailing_nuls(std::string& text) {
  const std::size_t end = text.find_last_not_of('\0');
  text.resize(end == std::string::npos ? 0 : end + 1);
}

bool has_child(std::span<const cfb::CfbChild> children, std::string_view name) {
  return std::any_of(children.begin(), children.end(), [name](const cfb::CfbChild& c) { return c.name == name; });
}

}  // namespace

// A stored 4294967295 reaches the decoder as -1, which it does not support, so the text comes back
// as Latin-1 with supported false.
CodePageText decode_8bit_string(Bytes bytes, std::uint32_t code_page) {
  // Stored as a 32-bit number; the decoder takes it signed, as written.
  codepage::CodePageDecode decoded = codepage::decode_code_page(static_cast<std::int32_t>(code_page), bytes);
  return {std::move(decoded.text), decoded.supported, decoded.undefined};
}

std::string decode_unicode_string(Bytes bytes) {
  std::string text = codepage::decode_code_page(1200, bytes).text;
  remove_trailing_nuls(text);
  return text;
}

std::string read_string_property(const cfb::CfbFile& cfb, const cfb::CfbPath& path,
                                 std::span<const cfb::CfbChild> children, std::uint16_t id,
                                 std::uint32_t code_page, std::vector<std::string>& notes) {
  // With no listing no stream is opened, so no note can be added either.
  if (children.empty()) return {};
  // The names are compared exactly: the listing is the storage's own, so a
  // stream spelled in lower-case hexadecimal is not this property.
  if (has_child(children, property_stream_name(id, kTypeUnicode))) {
    // A listed Unicode name that does not read as a stream falls through to the 8-bit stream.
    if (const auto bytes = read_property_stream(cfb, path, id, kTypeUnicode)) {
      return decode_unicode_string(*bytes);
    }
  }
  if (!has_child(children, property_stream_name(id, kTypeString8))) return {};
  const auto bytes = read_property_stream(cfb, path, id, kTypeString8);
  if (!bytes) return {};
  CodePageText decoded = decode_8bit_string(*bytes, code_page);
  if (!decoded.supported) {
    notes.push_back(fmt::format("code page {} not supported; 8-bit strings decoded as Latin-1", code_page));
  } else if (decoded.undefined != 0) {
    // The whole string is decoded again, not only the undefined sequences: "\xC3\x28" in 65001
    // counts one and becomes "Ã(".
    decoded.text = codepage::decode_code_page(kWindows1252, *bytes).text;
    notes.push_back(fmt::format("8-bit string had {} undefined sequence(s) in code page {}; decoded as Windows-1252",
                                decoded.undefined, code_page));
  }
  remove_trailing_nuls(decoded.text);
  return std::move(decoded.text);
}

}  // namespace vestrim::msg
