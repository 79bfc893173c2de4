#include "codepage/iso_2022_jp.h"

#include <string_view>

#include "base/utf8.h"
#include "codepage/dbcs_table.h"

namespace vestrim::codepage {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kShiftOut = 0x0E;  // half-width katakana follow
constexpr std::uint8_t kShiftIn = 0x0F;   // back to the designated set

// The character sets an escape sequence designates (RFC 1468; ESC ( I as
// Windows adds it).
enum class Set { Ascii, Roman, Katakana, Jis0208 };

struct Designation {
  std::string_view sequence;  // after the ESC
  Set set;
};

constexpr Designation kDesignations[] = {
    {"(B", Set::Ascii}, {"(J", Set::Roman}, {"(I", Set::Katakana}, {"$B", Set::Jis0208}, {"$@", Set::Jis0208},
};

bool is_jis_byte(std::uint8_t b) { return b >= 0x21 && b <= 0x7E; }

// A JIS X 0208 row and cell as the Shift_JIS pair code page 932 stores
// them at.
char32_t jis0208_character(const DbcsTable& table, std::uint8_t j1, std::uint8_t j2) {
  const auto s1 = static_cast<std::uint8_t>((j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0));
  const auto s2 = static_cast<std::uint8_t>(j2 + ((j1 & 1) != 0 ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E));
  return pair_character(table, s1, s2);
}

}  // namespace

std::uint64_t decode_iso_2022_jp(Bytes bytes, std::string& out) {
  reserve_more(out, bytes.size());
  const DbcsTable& table = dbcs_table(DbcsPage::k932);
  std::uint64_t undefined = 0;
  const auto replace = [&] {
    append_utf8(out, kReplacementChar);
    ++undefined;
  };
  Set set = Set::Ascii;
  bool shifted = false;  // between SO and SI
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    if (b == kEscape) {
      const std::string_view rest(reinterpret_cast<const char*>(bytes.data()) + i + 1,
                                  std::min<std::size_t>(2, bytes.size() - i - 1));
      bool known = false;
      for (const Designation& designation : kDesignations) {
        if (rest == designation.sequence) {
          set = designation.set;
          known = true;
          break;
        }
      }
      if (known) {
        i += 3;
      } else {
        replace();  // the ESC; what follows is read in the set in force
        ++i;
      }
      continue;
    }
    if (b == kShiftOut || b == kShiftIn) {
      shifted = b == kShiftOut;
      ++i;
      continue;
    }
    if (b >= 0x80) {
      replace();
      ++i;
      continue;
    }
    if (shifted || set == Set::Katakana) {
      if (is_jis_byte(b) && b <= 0x5F) {
        append_utf8(out, 0xFF61 + (b - 0x21));
      } else if (is_jis_byte(b)) {
        replace();
      } else {
        out.push_back(static_cast<char>(b));
      }
      ++i;
      continue;
    }
    if (set == Set::Jis0208 && is_jis_byte(b)) {
      // Line breaks and other controls between pairs stand for themselves.
      const std::uint8_t trail = i + 1 < bytes.size() ? bytes[i + 1] : 0;
      if (!is_jis_byte(trail)) {
        replace();
        ++i;
        continue;
      }
      if (const char32_t c = jis0208_character(table, b, trail); c != 0) {
        append_utf8(out, c);
      } else {
        replace();
      }
      i += 2;
      continue;
    }
    if (set == Set::Roman && (b == 0x5C || b == 0x7E)) {
      append_utf8(out, b == 0x5C ? U'\u00A5' : U'\u203E');
    } else {
      out.push_back(static_cast<char>(b));
    }
    ++i;
  }
  return undefined;
}

}  // namespace vestrim::codepage
