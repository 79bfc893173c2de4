/*
 * Expands a double-byte code page's packed source into a flat lookup table and decodes bytes with
 * it. build_dbcs_table first sets each lead byte's row offset from the trail ranges alone, then
 * unpack_rows fills the zeroed units. pair_character indexes those rows, and decode_double_byte
 * walks the input using the single-byte meanings, the trail ranges and pair_character. Each of the
 * four pages has one process-wide LazyDbcsTable, a function-local static whose table is built once
 * under call_once on first request and only read afterwards.
 */
#include "codepage/dbcs_table.h"

#include <algorithm>

#include "base/utf8.h"
#include "codepage/code_page_tables.h"

namespace vestrim::codepage {
namespace {

// A token header holds its kind in the top two bits and a count in the low 14. The fourth kind,
// 0xC000, is none of these and stops unpacking.
constexpr std::uint16_t kTokenKindMask = 0xC000;
constexpr std::uint16_t kTokenCountMask = 0x3FFF;
constexpr std::uint16_t kTokenLiteral = 0x0000;
constexpr std::uint16_t kTokenRun = 0x4000;
constexpr std::uint16_t kTokenZeros = 0x8000;

// (0, 0) marks a byte that leads nothing. A range with hi below lo is also treated as empty, so
// the offset sum never subtracts past zero.
bool has_row(TrailRange range) {
  return !(range.lo == 0 && range.hi == 0) && range.hi >= range.lo;
}

// pair_character returns 0 for a surrogate unit, so such an entry decodes as U+FFFD like an
// undefined pair.
bool is_surrogate(std::uint16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Writes the packed tokens into `units`, which already has its final size;
// tokens past its end are dropped.
void unpack_rows(std::span<const std::uint16_t> packed, std::vector<std::uint16_t>& units) {
  std::size_t out = 0;
  std::size_t i = 0;
  while (i < packed.size() && out < units.size()) {
    const std::uint16_t header = packed[i++];
    // The count is capped at the space left in `units`, so no token writes past the end of the
    // vector.
    const std::size_t count = std::min<std::size_t>(header & kTokenCountMask, units.size() - out);
    switch (header & kTokenKindMask) {
      case kTokenLiteral: {
        // A literal token may also claim more words than `packed` still holds, so only the words
        // present are copied.
        const std::size_t take = std::min(count, packed.size() - i);
        std::copy_n(packed.begin() + static_cast<std::ptrdiff_t>(i), take,
                    units.begin() + static_cast<std::ptrdiff_t>(out));
        // `i` moves by the header's full count, not by `take`, so the next header is read at its
        // true place even when the copy was cut.
        i += header & kTokenCountMask;
        out += take;
        break;
      }
      case kTokenRun: {
        // A run token with no start word left ends unpacking.
        if (i >= packed.size()) return;
        const std::uint16_t start = packed[i++];
        for (std::size_t j = 0; j < count; ++j) {
          // A header of 0x4003 followed by 0x3041 writes 0x3041, 0x3042, 0x3043. The sum is cast
          // back to 16 bits.
          units[out++] = static_cast<std::uint16_t>(start + j);
        }
        break;
      }
      case kTokenZeros:
        out += count;  // the vector is zero-filled
        break;
      default:
        return;  // no such token kind
    }
  }
}

// Each page's table is a separate static, so asking for one page never constructs another. The
// test expecting no 936 build after decoding 932 relies on this.
LazyDbcsTable& lazy_table(DbcsPage page) {
  // Function-local so nothing is constructed before a page is first asked for.
  switch (page) {
    case DbcsPage::k932: { static LazyDbcsTable table(kDbcs932); return table; }
    case DbcsPage::k936: { static LazyDbcsTable table(kDbcs936); return table; }
    case DbcsPage::k949: { static LazyDbcsTable table(kDbcs949); return table; }
    // k950 breaks out of the switch so that every path ends in a return.
    case DbcsPage::k950: break;
  }
  static LazyDbcsTable table(kDbcs950);
  return table;
}

}  // namespace

// The offsets are a running sum of row lengths. If lead 0x81 has the range (0x40, 0xFC), its row
// holds 189 units and offsets[1] is 189.
DbcsTable build_dbcs_table(const DbcsSource& source) {
  DbcsTable table;
  table.source = &source;
  std::uint32_t sum = 0;
  for (std::size_t d = 0; d < kLeadByteCount; ++d) {
    table.offsets[d] = sum;
    const TrailRange range = source.trail_ranges[d];
    if (has_row(range)) sum += static_cast<std::uint32_t>(range.hi - range.lo + 1);
  }
  // The vector is zero-filled before unpacking, so zero tokens only skip ahead, and rows that the
  // packed data leaves short read as undefined.
  table.units.assign(sum, 0);
  unpack_rows(source.packed, table.units);
  return table;
}

void decode_double_byte(const DbcsTable& table, Bytes bytes, std::string& out, std::uint64_t& undefined) {
  // Reserves about one and a half output bytes per input byte.
  reserve_more(out, bytes.size() + bytes.size() / 2);
  const DbcsSource& source = *table.source;
  const auto replace = [&out, &undefined] {
    append_utf8(out, kReplacementChar);
    ++undefined;
  };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // A byte with a meaning of its own is never a lead byte.
    if (const std::uint16_t single = source.single_byte[static_cast<std::size_t>(b - 0x80)]; single != 0) {
      // A nonzero single_byte entry means the byte stands alone, so it is decoded before any
      // lead-byte test. This ordering is what the note above the if refers to.
      append_utf8(out, single);
      ++i;
      continue;
    }
    // 0x80 and 0xFF lie outside the lead range 0x81-0xFE, and a lead byte at the end has no trail.
    // Each gives one U+FFFD and consumes one byte.
    if (b == 0x80 || b == 0xFF || i + 1 == bytes.size()) {
      replace();
      ++i;
      continue;
    }
    const auto d = static_cast<std::size_t>(b - 0x81);
    const TrailRange range = source.trail_ranges[d];
    // Only the (0, 0) marker is tested here. A reversed range passes this test but is then
    // rejected by pair_character's has_row check.
    if (range.lo == 0 && range.hi == 0) {
      replace();
      ++i;
      continue;
    }
    const std::uint8_t t = bytes[i + 1];
    if (const char32_t pair = pair_character(table, b, t); pair != 0) {
      append_utf8(out, pair);
      i += 2;
      continue;
    }
    // An undefined pair. A trail below 0x80 is left to be read as ASCII.
    replace();
    // A trail byte from 0x80 up is consumed with its lead. A lower trail is read again as ASCII,
    // so 0x81 0x20 in page 932 gives U+FFFD followed by a space.
    i += t >= 0x80 ? 2 : 1;
  }
}

// Returns 0 for a lead outside 0x81-0xFE, a trail outside the lead's range, an index past `units`
// or a surrogate unit. Because callers take 0 as undefined, a stored 0 is undefined too. With
// offsets[1] at 189 and a range of (0x40, 0xFC), trail 0x41 reads units[190].
char32_t pair_character(const DbcsTable& table, std::uint8_t lead, std::uint8_t trail) {
  if (lead < 0x81 || lead > 0xFE) return 0;
  const auto d = static_cast<std::size_t>(lead - 0x81);
  const TrailRange range = table.source->trail_ranges[d];
  if (!has_row(range) || trail < range.lo || trail > range.hi) return 0;
  const std::size_t k = std::size_t{table.offsets[d]} + static_cast<std::size_t>(trail - range.lo);
  if (k >= table.units.size()) return 0;
  const std::uint16_t unit = table.units[k];
  return is_surrogate(unit) ? 0 : unit;
}

// `supported` keeps its default of true, and the count starts from 0.
CodePageDecode decode_double_byte(const DbcsTable& table, Bytes bytes) {
  CodePageDecode result;
  decode_double_byte(table, bytes, result.text, result.undefined);
  return result;
}

// Mirrors decode_double_byte's order: a byte with a single-byte meaning is never a lead, whatever
// its trail range says.
bool is_lead_byte(const DbcsSource& source, std::uint8_t byte) {
  if (byte < 0x81 || byte > 0xFE || source.single_byte[static_cast<std::size_t>(byte - 0x80)] != 0) return false;
  return has_row(source.trail_ranges[static_cast<std::size_t>(byte - 0x81)]);
}

const DbcsTable& LazyDbcsTable::get() {
  // The increment runs inside the once-call, so builds_ reaches exactly 1. Threads that arrive
  // while the build is running wait until table_ is written.
  std::call_once(once_, [this] {
    table_ = build_dbcs_table(source_);
    builds_.fetch_add(1);
  });
  // The reference stays valid as long as this object lives, and for the page statics that is the
  // life of the process.
  return table_;
}

const DbcsSource& dbcs_source(DbcsPage page) {
  switch (page) {
    case DbcsPage::k932: return kDbcs932;
    case DbcsPage::k936: return kDbcs936;
    case DbcsPage::k949: return kDbcs949;
    case DbcsPage::k950: break;
  }
  return kDbcs950;
}

const DbcsTable& dbcs_table(DbcsPage page) { return lazy_table(page).get(); }

// Going through lazy_table constructs the static without building its table, so this reads 0
// before the page's first decode.
std::uint32_t dbcs_table_builds(DbcsPage page) { return lazy_table(page).builds(); }

}  // namespace vestrim::codepage
