/*
 * Converts between test text and the byte spans the MIME reader takes: bytes_of only views the
 * text's memory, so it lives as long as that text, while text_of copies into a string.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vestrim::mime {

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string text_of(std::span<const std::uint8_t> data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

inline std::string text_of(const std::vector<std::uint8_t>& data) {
  return text_of(std::span<const std::uint8_t>(data));
}

}  // namespace vestrim::mime
