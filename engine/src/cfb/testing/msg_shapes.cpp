/*
 * Lays out version-4 compound files by hand. Layout collects directory entries and data chains,
 * linking each new child after its parent's previous last child through the right id. bytes() then
 * places the FAT sectors, then the directory sectors, then each chain in order, and derives the
 * FAT, header and each entry's start sector from those positions. Entries and chains must all be
 * added before bytes(), and a stream's chain index must come from add_chain on the same Layout.
 * Several entries may name the same chain, which is how shared_chain_msg inflates what a file
 * claims.
 */
#include "cfb/testing/msg_shapes.h"

#include <cstring>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "cfb/testing/msg_builder.h"

namespace vestrim::cfb::testing {
namespace {

using Blob = std::vector<std::uint8_t>;

constexpr std::uint32_t kSectorShift = 12;
// This gives 4096-byte sectors, so one FAT sector holds 1024 ids and one directory sector holds 32
// entries.
constexpr std::size_t kSector = std::size_t{1} << kSectorShift;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
constexpr std::size_t kHeaderDifat = 109;

void put16(Blob& b, std::size_t at, std::uint16_t v) {
  for (int i = 0; i < 2; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put32(Blob& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put64(Blob& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A compound file ([MS-CFB] version 4) laid out as: FAT sectors, directory
// sectors, then each stream's own chain. Siblings are linked through their
// right ids only, which the reader accepts as a (degenerate) tree.
class Layout {
 public:
  struct Entry {
    std::string name;  // ASCII
    std::uint8_t type = 2;
    std::uint32_t right = kNoEntry;
    std::uint32_t child = kNoEntry;
    // SIZE_MAX means the entry has no chain; its start sector is then written as end of chain.
    std::size_t chain = SIZE_MAX;  // index into chains_, or none
    std::uint64_t size = 0;
  };

  // The root is always id 0, so `parent` 0 adds a top-level child.
  Layout() { entries_.push_back({"Root Entry", 5}); }

  // Gives the chain's index for add_stream; the same index may be passed for any number of
  // streams.
  std::size_t add_chain(Blob data) {
    chains_.push_back(std::move(data));
    return chains_.size() - 1;
  }

  // Adds `entry` as the last child of `parent`; gives its id.
  std::uint32_t add(std::uint32_t parent, Entry entry) {
    const auto id = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(std::move(entry));
    // Every id gets a slot, so any entry added so far can later serve as a parent.
    if (last_child_.size() < entries_.size()) last_child_.resize(entries_.size(), kNoEntry);
    if (last_child_[parent] == kNoEntry) {
      entries_[parent].child = id;
    } else {
      entries_[last_child_[parent]].right = id;
    }
    last_child_[parent] = id;
    return id;
  }

  // A stream of `size` bytes read from chain `chain`.
  std::uint32_t add_stream(std::uint32_t parent, std::string name, std::size_t chain, std::uint64_t size) {
    return add(parent, Entry{std::move(name), 2, kNoEntry, kNoEntry, chain, size});
  }
  std::uint32_t add_storage(std::uint32_t parent, std::string name) {
    return add(parent, Entry{std::move(name), 1});
  }

  Blob bytes() const {
    const std::size_t per_sector = kSector / 128;
    // Rounded up: 33 entries need 2 directory sectors.
    const std::size_t directory = (entries_.size() + per_sector - 1) / per_sector;
    std::vector<std::size_t> chain_sectors;
    std::size_t data_sectors = 0;
    for (const Blob& chain : chains_) {
      // Rounded up per chain, so a 4097-byte chain takes 2 sectors and an empty one takes 0.
      chain_sectors.push_back((chain.size() + kSector - 1) / kSector);
      data_sectors += chain_sectors.back();
    }
    const std::size_t used = directory + data_sectors;
    std::size_t fat = 1;
    while (fat * (kSector / 4) < used + fat) ++fat;
    // 109 FAT sectors map 111,616 sectors of 4096 bytes, about 457 MB.
    if (fat > kHeaderDifat) return {};  // more than the header's DIFAT lists
    const std::size_t total = fat + used;
    // The extra sector slot holds the 512-byte header padded to a full sector, so sector s starts
    // at file offset (s + 1) * 4096.
    Blob out((total + 1) * kSector, 0);

    // Header.
    const std::uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(out.data(), signature, sizeof signature);
    put16(out, 0x18, 0x003E);
    put16(out, 0x1A, 4);
    put16(out, 0x1C, 0xFFFE);
    put16(out, 0x1E, kSectorShift);
    put16(out, 0x20, 6);
    // These fields are the directory sector count, then the FAT sector count. The first directory
    // sector equals `fat` because the directory follows FAT sectors 0 to fat-1.
    put32(out, 0x28, static_cast<std::uint32_t>(directory));
    put32(out, 0x2C, static_cast<std::uint32_t>(fat));
    put32(out, 0x30, static_cast<std::uint32_t>(fat));
    put32(out, 0x38, 0);  // mini stream cutoff: every stream in regular sectors
    // There is neither a mini FAT nor any DIFAT sector.
    put32(out, 0x3C, kEndOfChain);
    put32(out, 0x44, kEndOfChain);
    for (std::size_t k = 0; k < kHeaderDifat; ++k) {
      // The header DIFAT lists FAT sectors 0 to fat-1 and marks its remaining slots free.
      put32(out, 0x4C + 4 * k, k < fat ? static_cast<std::uint32_t>(k) : kFree);
    }

    // FAT: the FAT sectors, then each run of sectors chained in order.
    std::vector<std::uint32_t> table(fat * (kSector / 4), kFree);
    for (std::size_t s = 0; s < fat; ++s) table[s] = kFatSector;
    // Links sectors first to first+count-1 in order and ends the last with kEndOfChain. For
    // example, first 3 and count 2 give 3 to 4 and 4 to end.
    const auto chain_run = [&](std::size_t first, std::size_t count) {
      for (std::size_t s = first; s < first + count; ++s) {
        table[s] = s + 1 < first + count ? static_cast<std::uint32_t>(s + 1) : kEndOfChain;
      }
    };
    chain_run(fat, directory);
    std::vector<std::size_t> chain_start;
    std::size_t next = fat + directory;
    for (std::size_t c = 0; c < chains_.size(); ++c) {
      chain_start.push_back(next);
      chain_run(next, chain_sectors[c]);
      // Chain data starts at its first sector; the unused tail of its last sector stays zero.
      std::memcpy(out.data() + (next + 1) * kSector, chains_[c].data(), chains_[c].size());
      next += chain_sectors[c];
    }
    // The table fills exactly `fat` sectors starting at sector 0, with unused ids left free.
    for (std::size_t i = 0; i < table.size(); ++i) put32(out, kSector + 4 * i, table[i]);

    // Directory.
    for (std::size_t id = 0; id < entries_.size(); ++id) {
      const Entry& e = entries_[id];
      // Each 128-byte entry follows the FAT sectors at file offset (fat + 1) * 4096 + 128 * id.
      const std::size_t at = (fat + 1) * kSector + 128 * id;
      // Each ASCII byte is widened to one UTF-16 code unit, and the name is cut at 31 units.
      for (std::size_t i = 0; i < e.name.size() && i < 31; ++i) put16(out, at + 2 * i, static_cast<std::uint8_t>(e.name[i]));
      // The length counts bytes including the terminating NUL, so "Root Entry" gives (10 + 1) * 2
      // = 22.
      put16(out, at + 0x40, static_cast<std::uint16_t>((std::min<std::size_t>(e.name.size(), 31) + 1) * 2));
      out[at + 0x42] = e.type;
      // A color flag of 1 is black in [MS-CFB] 2.6.1.
      out[at + 0x43] = 1;
      put32(out, at + 0x44, kNoEntry);
      put32(out, at + 0x48, e.right);
      put32(out, at + 0x4C, e.child);
      put32(out, at + 0x74, e.chain == SIZE_MAX ? kEndOfChain : static_cast<std::uint32_t>(chain_start[e.chain]));
      put64(out, at + 0x78, e.size);
    }
    return out;
  }

 private:
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> last_child_{kNoEntry};
  std::vector<Blob> chains_;
};

// The root's property stream (an empty 32-byte header) and a subject.
void add_message_head(Layout& layout, std::string_view subject) {
  // 32 zero bytes form a top-level property header with no recipients, no attachments and no fixed
  // properties.
  layout.add_stream(0, "__properties_version1.0", layout.add_chain(Blob(32, 0)), 32);
  const Blob text = utf16le(subject);
  // The size is in UTF-16 bytes, twice the subject's ASCII length.
  layout.add_stream(0, "__substg1.0_0037001F", layout.add_chain(text), text.size());
}

}  // namespace

// Every attachment's stream claims all `data_bytes` of one shared chain, while the file stores
// those bytes once. For example, 1000 attachments over 1 MiB claim about 1 GB from a file of
// roughly 1 MiB.
std::vector<std::uint8_t> shared_chain_msg(std::size_t attachments, std::size_t data_bytes) {
  Layout layout;
  add_message_head(layout, "Shared chain");
  const std::size_t shared = layout.add_chain(Blob(data_bytes, 0xAB));
  for (std::size_t i = 0; i < attachments; ++i) {
    const std::uint32_t storage = layout.add_storage(0, fmt::format("__attach_version1.0_#{:08X}", i));
    layout.add_stream(storage, "__substg1.0_37010102", shared, data_bytes);
  }
  return layout.bytes();
}

std::vector<std::uint8_t> rtf_references_msg(std::size_t payload_bytes) {
  const std::string start = "{\\rtf1 lorem ipsum dolo ";  // 24 bytes: three literal runs
  Blob payload;
  // LZFu output begins after its 207-byte initial dictionary, so the write position after the
  // literals is 207 + 24 = 231.
  std::size_t write = 207 + start.size();
  for (std::size_t i = 0; i < start.size(); ++i) {
    // A control byte 0x00 precedes each group of eight literals, so 24 literals cost 27 payload
    // bytes.
    if (i % 8 == 0) payload.push_back(0x00);
    payload.push_back(static_cast<std::uint8_t>(start[i]));
  }
  // Each run costs 17 bytes (one control byte plus eight 2-byte references) and is added only if
  // it fits, so a payload_bytes below 44 keeps only the literals.
  while (payload.size() + 17 <= payload_bytes) {
    payload.push_back(0xFF);
    for (int k = 0; k < 8; ++k) {
      // The upper 12 bits hold the offset 17 bytes back and the low 4 bits hold 15, a length of
      // 17. At write 231 the offset is 214, giving 0x0D6F, stored high byte first. After the
      // dictionary position wraps, unsigned wraparound still yields the right offset: write 5
      // gives (5 - 17) & 0xFFF = 4084.
      const auto reference = static_cast<std::uint16_t>((((write - 17) & 0xFFF) << 4) | 15);
      payload.push_back(static_cast<std::uint8_t>(reference >> 8));
      payload.push_back(static_cast<std::uint8_t>(reference & 0xFF));
      write = (write + 17) & 0xFFF;
    }
  }
  Blob stream(16, 0);
  // COMPSIZE counts the 12 header bytes that follow it plus the payload.
  put32(stream, 0, static_cast<std::uint32_t>(payload.size() + 12));  // COMPSIZE
  put32(stream, 4, 0xFFFFFFFF);                                       // RAWSIZE: 4 GB
  put32(stream, 8, 0x75465A4C);                                       // "LZFu"
  stream.insert(stream.end(), payload.begin(), payload.end());

  Layout layout;
  add_message_head(layout, "RTF of references");
  const std::size_t size = stream.size();
  layout.add_stream(0, "__substg1.0_10090102", layout.add_chain(std::move(stream)), size);
  return layout.bytes();
}

}  // namespace vestrim::cfb::testing
