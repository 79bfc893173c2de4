/*
 * Converts text between UTF-16LE bytes and UTF-8, combining or splitting surrogate pairs for
 * characters above U+FFFF. The encoder also counts UTF-16 units and can stop at a unit budget.
 */
#include "cfb/utf16.h"

#include "base/utf8.h"

namespace vestrim::cfb {

std::string utf16le_to_utf8(Bytes units) {
  std::string out;
  out.reserve(units.size());
  const std::size_t count = units.size() / 2;
  auto unit = [&](std::size_t i) -> char32_t {
    return static_cast<char32_t>(units[2 * i] | (units[2 * i + 1] << 8));
  };
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t u = unit(i);
    // A high surrogate is combined only with a low one right after it. Example: D83D then DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
      const char32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // append_utf8 writes any lone surrogate as U+FFFD.
    append_utf8(out, u);
  }
  return out;
}

std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) units += next_code_point(utf8, pos) > 0xFFFF ? 2 : 1;
  return units;
}

std::size_t append_utf16le(std::vector<std::uint8_t>& out, std::string_view utf8, std::size_t max_units) {
  std::size_t written = 0;
  auto put = [&](char32_t u) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
    ++written;
  };
  std::size_t pos = 0;
  // The budget is checked again before the low surrogate, so `written` never exceeds `max_units`.
  // Example: U+1F600 is written as D83D then DE00.
  while (pos < utf8.size() && written < max_units) {
    const char32_t cp = next_code_point(utf8, pos);
    if (cp > 0xFFFF) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      if (written < max_units) put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return written;
}

}  // namespace vestrim::cfb
