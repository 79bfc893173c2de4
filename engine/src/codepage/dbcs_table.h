#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "codepage/code_page.h"
#include "codepage/single_byte.h"

namespace vestrim::codepage {

// The trail bytes that may follow one lead byte; (0, 0) when the byte leads
// no pair.
struct TrailRange {
  std::uint8_t lo = 0;
  std::uint8_t hi = 0;
};

inline constexpr std::size_t kLeadByteCount = 126;  // lead bytes 0x81-0xFE

// The stored data of one double-byte Windows code page.
struct DbcsSource {
  // The rows of all lead bytes with a range, in lead-byte order, as packed
  // tokens. Each token is a header word whose top two bits give its kind and
  // whose low 14 bits a count n: 00 n literal units follow; 01 one word s
  // follows and stands for s, s + 1, ..., s + n - 1; 10 n zero units.
  std::span<const std::uint16_t> packed;
  // Bytes 0x80-0xFF read on their own; 0 where a byte has no such meaning.
  SingleByteTable single_byte;
  // Lead bytes 0x81-0xFE in order.
  std::array<TrailRange, kLeadByteCount> trail_ranges;
};

// The expanded lookup table of one page. The row of lead byte 0x81 + d with
// range (lo, hi) is units[offsets[d]] to units[offsets[d] + hi - lo]; entry 0
// means the pair is undefined.
struct DbcsTable {
  std::vector<std::uint16_t> units;
  const DbcsSource* source = nullptr;
  std::array<std::uint32_t, kLeadByteCount> offsets{};
};

// Expands the packed rows of `source`. The offsets come from the trail ranges
// alone; packed data that is short leaves zeros, data that runs long is cut.
DbcsTable build_dbcs_table(const DbcsSource& source);

// Decodes `bytes` with a double-byte table; never fails.
CodePageDecode decode_double_byte(const DbcsTable& table, Bytes bytes);
// The same, appending to `out` and adding the undefined sequences to
// `undefined`.
void decode_double_byte(const DbcsTable& table, Bytes bytes, std::string& out, std::uint64_t& undefined);

// The character of the pair `lead`, `trail`; 0 where the page defines none.
char32_t pair_character(const DbcsTable& table, std::uint8_t lead, std::uint8_t trail);

// Whether `byte` leads a pair in the page: it has no meaning of its own and
// some trail byte follows it.
bool is_lead_byte(const DbcsSource& source, std::uint8_t byte);

// A table built from its source on first use, once, whichever thread asks
// first; the others wait for it. Afterwards it is only read.
class LazyDbcsTable {
 public:
  explicit LazyDbcsTable(const DbcsSource& source) : source_(source) {}
  LazyDbcsTable(const LazyDbcsTable&) = delete;
  LazyDbcsTable& operator=(const LazyDbcsTable&) = delete;

  const DbcsTable& get();
  // How many times the table has been built: 0 before first use, then 1.
  std::uint32_t builds() const { return builds_.load(); }

 private:
  const DbcsSource& source_;
  std::once_flag once_;
  DbcsTable table_;
  std::atomic<std::uint32_t> builds_{0};
};

// The four double-byte pages.
enum class DbcsPage { k932, k936, k949, k950 };

const DbcsSource& dbcs_source(DbcsPage page);

// The page's process-wide table, built on first use.
const DbcsTable& dbcs_table(DbcsPage page);

// How many times the page's process-wide table has been built (0 or 1).
std::uint32_t dbcs_table_builds(DbcsPage page);

}  // namespace vestrim::codepage
