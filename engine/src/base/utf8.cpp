#include "base/utf8.h"

#include <algorithm>
#include <cstring>

namespace vestrim {
namespace {

// Length of the well-formed sequence starting at `pos` (1 to 4) or, when it
// is ill-formed, the negated length of its maximal subpart (-1 to -3).
int sequence_length(std::string_view s, std::size_t pos, char32_t& cp) {
  const auto b0 = static_cast<std::uint8_t>(s[pos]);
  if (b0 < 0x80) { cp = b0; return 1; }
  int need = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) { need = 1; cp = b0 & 0x1Fu; }
  else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2; cp = b0 & 0x0Fu;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3; cp = b0 & 0x07u;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  int taken = 1;
  for (int i = 0; i < need; ++i) {
    if (pos + static_cast<std::size_t>(taken) >= s.size()) return -taken;
    const auto b = static_cast<std::uint8_t>(s[pos + static_cast<std::size_t>(taken)]);
    if (b < lo || b > hi) return -taken;
    lo = 0x80; hi = 0xBF;
    cp = (cp << 6) | (b & 0x3Fu);
    ++taken;
  }
  return taken;
}

}  // namespace

void append_utf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::size_t append_lossy_utf8(std::string& out, std::string_view bytes) {
  // A header folded over thousands of lines is appended a line at a time.
  reserve_more(out, bytes.size());
  std::size_t replaced = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Copy runs of ASCII directly: the common case.
    const std::size_t run = ascii_run_end(bytes, pos);
    out.append(bytes.substr(pos, run - pos));
    pos = run;
    if (pos >= bytes.size()) break;
    char32_t cp = 0;
    const int len = sequence_length(bytes, pos, cp);
    if (len > 0) {
      out.append(bytes.substr(pos, static_cast<std::size_t>(len)));
      pos += static_cast<std::size_t>(len);
    } else {
      append_utf8(out, kReplacementChar);
      pos += static_cast<std::size_t>(-len);
      ++replaced;
    }
  }
  return replaced;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  append_lossy_utf8(out, bytes);
  return out;
}

std::string printable_utf8(std::string_view bytes) {
  std::string valid = lossy_utf8(bytes);
  // In well-formed UTF-8 a C0 control or DEL is its own byte, a C1 control
  // is C2 followed by 80 to 9F, and U+2028 and U+2029 are E2 80 A8 and
  // E2 80 A9 (C2 and E2 are always lead bytes).
  const auto byte_at = [&valid](std::size_t i) {
    return i < valid.size() ? static_cast<std::uint8_t>(valid[i]) : std::uint8_t{0};
  };
  const auto control_at = [&byte_at](std::size_t i) -> std::size_t {
    const std::uint8_t byte = byte_at(i);
    if (byte < 0x20 || byte == 0x7F) return 1;
    if (byte == 0xC2 && byte_at(i + 1) >= 0x80 && byte_at(i + 1) <= 0x9F) return 2;
    if (byte == 0xE2 && byte_at(i + 1) == 0x80 && (byte_at(i + 2) == 0xA8 || byte_at(i + 2) == 0xA9)) return 3;
    return 0;
  };
  std::size_t i = 0;
  while (i < valid.size() && control_at(i) == 0) ++i;
  if (i == valid.size()) return valid;
  std::string out(valid, 0, i);
  while (i < valid.size()) {
    if (const std::size_t length = control_at(i); length != 0) {
      append_utf8(out, kReplacementChar);
      i += length;
    } else {
      out.push_back(valid[i++]);
    }
  }
  return out;
}

std::string lossy_utf8(std::span<const std::uint8_t> bytes) {
  return lossy_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

char32_t next_code_point(std::string_view text, std::size_t& pos) {
  char32_t cp = 0;
  const int len = sequence_length(text, pos, cp);
  if (len > 0) {
    pos += static_cast<std::size_t>(len);
    return cp;
  }
  pos += static_cast<std::size_t>(-len);
  return kReplacementChar;
}

std::size_t ascii_run_end(std::string_view text, std::size_t pos) {
  // Eight bytes at a time while none has its top bit set.
  constexpr std::uint64_t kTopBits = 0x8080808080808080u;
  while (pos + 8 <= text.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + pos, 8);
    if ((word & kTopBits) != 0) break;
    pos += 8;
  }
  while (pos < text.size() && static_cast<std::uint8_t>(text[pos]) < 0x80) ++pos;
  return pos;
}

char32_t prev_code_point(std::string_view text, std::size_t& end) {
  std::size_t start = end - 1;
  // Step back over at most three continuation bytes.
  while (start > 0 && end - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t pos = start;
  const char32_t cp = next_code_point(text, pos);
  if (pos != end) {
    // Not one sequence: give up the last byte alone.
    end -= 1;
    return kReplacementChar;
  }
  end = start;
  return cp;
}

}  // namespace vestrim
