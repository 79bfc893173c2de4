/*
 * Builds a version-3 compound file in memory from stream paths and their bytes. build_cfb first
 * turns the paths into a node list: node 0 is the root, and each storage and stream gets one node
 * whose index becomes its directory id. It then appends large streams, the mini stream holding the
 * small ones, the mini FAT and the directory as FAT chains through write_sectors. Before the
 * directory is written, insert_child arranges each node's children into a red-black sibling tree.
 * The FAT, sized to cover itself, follows all other sectors, and the header records where each
 * part starts.
 */
#include "cfb/writer.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "base/text.h"
#include "cfb/format.h"
#include "cfb/limits.h"
#include "cfb/utf16.h"

namespace vestrim::cfb {
namespace {

// Only 512-byte sectors are written, so one FAT sector holds 128 ids.
constexpr std::size_t kSector = 512;
constexpr std::size_t kMiniSector = kMiniSectorSize;
// A stream shorter than this goes to the mini stream, so one of exactly 4096 bytes takes full
// sectors. The same value is written to the header at 0x38.
constexpr std::size_t kMiniCutoff = 4096;
constexpr std::size_t kEntriesPerFatSector = kSector / 4;
constexpr std::uint8_t kRed = 0;
constexpr std::uint8_t kBlack = 1;

void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void put_u64(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v) {
  for (std::size_t i = 0; i < 8; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::uint8_t> to_le_bytes(const std::vector<std::uint32_t>& table) {
  std::vector<std::uint8_t> out(table.size() * 4);
  for (std::size_t i = 0; i < table.size(); ++i) put_u32(out, 4 * i, table[i]);
  return out;
}

// The returned index is the node's directory id in the written file.
std::uint32_t new_node(std::vector<CfbNode>& nodes, std::string name, std::uint8_t type) {
  CfbNode node;
  node.name = std::move(name);
  node.entry_type = type;
  nodes.push_back(std::move(node));
  return static_cast<std::uint32_t>(nodes.size() - 1);
}

// [MS-CFB] 2.6.4: a shorter name (in UTF-16 units) sorts first; names of the
// same length compare upper-cased.
int compare_names(const std::string& a, const std::string& b) {
  const std::size_t units_a = utf16_length(a);
  const std::size_t units_b = utf16_length(b);
  // Example: "S" sorts before "aa" on length alone, and "a" sorts before "S" because "A" is less
  // than "S".
  if (units_a != units_b) return units_a < units_b ? -1 : 1;
  return full_upper(a).compare(full_upper(b));
}

bool is_red(const std::vector<CfbNode>& nodes, std::uint32_t id) {
  // An absent child (NOSTREAM) counts as black, so the fix-ups can test leaves without indexing
  // past the node list.
  return id != kNoStream && nodes[id].color == kRed;
}

// Lifts h's right child into h's place. The lifted node takes h's colour and h turns red, so the
// black height below is unchanged.
std::uint32_t rotate_left(std::vector<CfbNode>& nodes, std::uint32_t h) {
  const std::uint32_t r = nodes[h].right;
  nodes[h].right = nodes[r].left;
  nodes[r].left = h;
  nodes[r].color = nodes[h].color;
  nodes[h].color = kRed;
  return r;
}

// Mirrors rotate_left. insert_child uses it to break up two red left links in a row.
std::uint32_t rotate_right(std::vector<CfbNode>& nodes, std::uint32_t h) {
  const std::uint32_t l = nodes[h].left;
  nodes[h].left = nodes[l].right;
  nodes[l].right = h;
  nodes[l].color = nodes[h].color;
  nodes[h].color = kRed;
  return l;
}

void flip(CfbNode& node) { node.color = node.color == kRed ? kBlack : kRed; }

// One 128-byte directory entry ([MS-CFB] 2.6.1).
void append_dir_entry(std::vector<std::uint8_t>& out, const CfbNode& node) {
  std::vector<std::uint8_t> entry;
  entry.reserve(128);
  // The resize zero-fills the rest of the entry, including unused name bytes and the fields never
  // set here (class id, state bits and times).
  const std::size_t units = append_utf16le(entry, node.name, kMaxNameUnits);
  entry.resize(128, 0);
  // The length field counts bytes including the terminating NUL: a four-character name gives (4 +
  // 1) * 2 = 10.
  put_u16(entry, 0x40, static_cast<std::uint16_t>((units + 1) * 2));
  entry[0x42] = node.entry_type;
  entry[0x43] = node.color;
  put_u32(entry, 0x44, node.left);
  put_u32(entry, 0x48, node.right);
  put_u32(entry, 0x4C, node.child);
  put_u32(entry, 0x74, node.start_sector);
  put_u64(entry, 0x78, node.size);
  out.insert(out.end(), entry.begin(), entry.end());
}

// An unused directory entry ([MS-CFB] 2.6.3): all zero but for its sibling
// and child ids, which are NOSTREAM.
void append_unused_dir_entry(std::vector<std::uint8_t>& out) {
  std::vector<std::uint8_t> entry(128, 0);
  put_u32(entry, 0x44, kNoStream);
  put_u32(entry, 0x48, kNoStream);
  put_u32(entry, 0x4C, kNoStream);
  out.insert(out.end(), entry.begin(), entry.end());
}

Error empty_path_error() { return Error{"CFB stream path is empty"}; }

}  // namespace

Result<std::vector<CfbStream>> add_stream(std::vector<CfbStream> streams, const CfbPath& path,
                                          std::span<const std::uint8_t> data) {
  if (path.empty()) return empty_path_error();
  streams.push_back({path, std::vector<std::uint8_t>(data.begin(), data.end())});
  return streams;
}

std::uint32_t write_sectors(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& sectors,
                            std::vector<std::uint32_t>& fat) {
  if (data.empty()) return kEndOfChain;
  // The division is exact because `sectors` only ever grows by whole 512-byte sectors.
  const auto first = static_cast<std::uint32_t>(sectors.size() / kSector);
  const std::size_t count = (data.size() + kSector - 1) / kSector;
  sectors.insert(sectors.end(), data.begin(), data.end());
  sectors.resize(sectors.size() + (count * kSector - data.size()), 0);
  // Each sector but the last points to the next, and `fat` gains exactly `count` entries, one per
  // sector. Example: 1300 bytes starting at sector 5 give count 3 and FAT entries 6, 7 and
  // end-of-chain.
  for (std::size_t i = 1; i < count; ++i) fat.push_back(first + static_cast<std::uint32_t>(i));
  fat.push_back(kEndOfChain);
  return first;
}

std::uint32_t insert_child(std::uint32_t root, std::uint32_t id, std::vector<CfbNode>& nodes) {
  // An empty subtree becomes the new node alone; the caller has already coloured it red.
  if (root == kNoStream) return id;
  // Recursion depth is the tree's height, about 2 log2 of the sibling count.
  if (compare_names(nodes[id].name, nodes[root].name) < 0) {
    nodes[root].left = insert_child(nodes[root].left, id, nodes);
  } else {
    // Names that compare equal, as with a repeated stream path, go right.
    nodes[root].right = insert_child(nodes[root].right, id, nodes);
  }
  // On the way back up, the fix-ups lean a lone red right link left, rotate two reds in a row on
  // the left, and flip colours when both children are red.
  std::uint32_t h = root;
  // Example: with "a" on top, inserting "S" puts it red on the right. The left rotation then makes
  // "S" the black top with "a" red on its left.
  if (is_red(nodes, nodes[h].right) && !is_red(nodes, nodes[h].left)) h = rotate_left(nodes, h);
  if (is_red(nodes, nodes[h].left) && is_red(nodes, nodes[nodes[h].left].left)) h = rotate_right(nodes, h);
  if (is_red(nodes, nodes[h].left) && is_red(nodes, nodes[h].right)) {
    flip(nodes[h]);
    flip(nodes[nodes[h].left]);
    flip(nodes[nodes[h].right]);
  }
  return h;
}

Result<std::vector<std::uint8_t>> build_cfb(const std::vector<CfbStream>& streams) {
  std::vector<CfbNode> nodes;
  new_node(nodes, "Root Entry", kTypeRoot);
  // The first child of each name under each node, so that a path is found
  // without scanning every sibling of a wide storage.
  std::map<std::pair<std::uint32_t, std::string_view>, std::uint32_t> first_child;
  for (const CfbStream& stream : streams) {
    if (stream.path.empty()) return empty_path_error();
    std::uint32_t current = 0;
    for (std::size_t level = 0; level < stream.path.size(); ++level) {
      const std::string& name = stream.path[level];
      const bool last = level + 1 == stream.path.size();
      const auto found = first_child.find({current, name});
      const std::uint32_t match = found == first_child.end() ? kNoStream : found->second;
      // A stream and a storage of one name cannot both be kept (siblings
      // must differ, [MS-CFB] 2.6.4), and children under a stream would be
      // unreachable: refuse rather than drop either.
      if (match != kNoStream && (nodes[match].entry_type == kTypeStorage) == last) {
        // The message joins the path up to the clashing level. Example: {"x"} and then {"x","y"}
        // find "x" as a stream while it is not last, so the message names "x".
        const auto end = stream.path.begin() + static_cast<std::ptrdiff_t>(level + 1);
        return Error{fmt::format("CFB path names both a stream and a storage: {}", fmt::join(stream.path.begin(), end, "/"))};
      }
      // A storage is reused; a stream is always a node of its own (callers
      // check their paths for duplicates).
      std::uint32_t next = match;
      if (next == kNoStream || last) {
        next = new_node(nodes, name, last ? kTypeStream : kTypeStorage);
        nodes[current].children.push_back(next);
        // try_emplace keeps the first node of a name, so a repeated stream path adds a second
        // sibling that later lookups never return.
        first_child.try_emplace({current, name}, next);
      }
      // The node borrows the stream's bytes as a span, and they are copied out below while
      // `streams` is still alive.
      if (last) nodes[next].data = stream.data;
      current = next;
    }
  }

  std::vector<std::uint8_t> sectors;
  std::vector<std::uint32_t> fat;

  // Small streams go to the mini stream, in 64-byte mini sectors.
  std::vector<std::uint8_t> mini_stream;
  std::vector<std::uint32_t> mini_fat;
  for (CfbNode& node : nodes) {
    // Empty streams are skipped here and below, so they keep end-of-chain as start sector and a
    // size of 0.
    if (node.entry_type != kTypeStream || node.data.empty() || node.data.size() >= kMiniCutoff) continue;
    const auto start = static_cast<std::uint32_t>(mini_stream.size() / kMiniSector);
    // Example: a 4095-byte stream at mini sector 0 takes 64 mini sectors padded to 4096 bytes,
    // with mini FAT entries 1 to 63 and then end-of-chain.
    const std::size_t count = (node.data.size() + kMiniSector - 1) / kMiniSector;
    mini_stream.insert(mini_stream.end(), node.data.begin(), node.data.end());
    mini_stream.resize(mini_stream.size() + (count * kMiniSector - node.data.size()), 0);
    for (std::size_t i = 1; i < count; ++i) mini_fat.push_back(start + static_cast<std::uint32_t>(i));
    mini_fat.push_back(kEndOfChain);
    node.start_sector = start;
    node.size = node.data.size();
  }
  // Large streams are written before the mini stream, so the first of them starts at sector 0.
  for (CfbNode& node : nodes) {
    if (node.entry_type != kTypeStream || node.data.size() < kMiniCutoff) continue;
    node.start_sector = write_sectors(node.data, sectors, fat);
    node.size = node.data.size();
  }
  // The root's chain holds the mini stream. With no small streams, it is end-of-chain with size 0.
  nodes[0].start_sector = write_sectors(mini_stream, sectors, fat);
  nodes[0].size = mini_stream.size();

  // Pads the mini FAT to whole sectors with free entries. An empty mini FAT stays empty, which
  // gives end-of-chain and a sector count of 0 in the header.
  mini_fat.resize((mini_fat.size() + kEntriesPerFatSector - 1) / kEntriesPerFatSector * kEntriesPerFatSector,
                  kFreeSector);
  const std::vector<std::uint8_t> mini_fat_bytes = to_le_bytes(mini_fat);
  const std::uint32_t first_mini_fat = write_sectors(mini_fat_bytes, sectors, fat);
  const auto mini_fat_sectors = static_cast<std::uint32_t>(mini_fat_bytes.size() / kSector);

  // Each node's links are rebuilt from scratch: left, right and colour are reset before each
  // insertion, and the root is made black after it.
  for (CfbNode& node : nodes) {
    std::uint32_t tree = kNoStream;
    for (const std::uint32_t child : node.children) {
      nodes[child].left = kNoStream;
      nodes[child].right = kNoStream;
      nodes[child].color = kRed;
      tree = insert_child(tree, child, nodes);
      nodes[tree].color = kBlack;
    }
    // A node without children keeps NOSTREAM here.
    node.child = tree;
  }

  std::vector<std::uint8_t> directory;
  directory.reserve(nodes.size() * 128 + kSector);
  for (const CfbNode& node : nodes) append_dir_entry(directory, node);
  while (directory.size() % kSector != 0) append_unused_dir_entry(directory);
  const std::uint32_t first_directory = write_sectors(directory, sectors, fat);

  // The FAT must also describe its own sectors: F = ceil((M + F) / 128).
  const std::size_t m = sectors.size() / kSector;
  std::size_t f = 1;
  // Example: M = 127 gives ceil(128/128) = 1 at once. M = 128 gives ceil(129/128) = 2, then
  // ceil(130/128) = 2, so F = 2.
  for (;;) {
    const std::size_t next = (m + f + kEntriesPerFatSector - 1) / kEntriesPerFatSector;
    if (next == f) break;
    f = next;
  }
  // The header's DIFAT array must hold every FAT sector id.
  if (f > kHeaderDifatEntries) {
    return Error{fmt::format("CFB output needs {} FAT sectors but the header holds only {} (DIFAT output is not implemented)",
                             f, kHeaderDifatEntries)};
  }
  // At this point `fat` has exactly m entries, so the FAT's own sectors get ids m to m + f - 1,
  // each marked as a FAT sector.
  fat.insert(fat.end(), f, kFatSector);
  fat.resize(f * kEntriesPerFatSector, kFreeSector);

  // The header takes the first 512 bytes, so sector k lies at offset 512 * (k + 1).
  std::vector<std::uint8_t> out(kSector, 0);
  std::copy(kSignature.begin(), kSignature.end(), out.begin());
  // These are the minor version 0x3E, major version 3, little-endian byte-order mark, sector shift
  // 9 and mini sector shift 6. Fields not written, such as the directory sector count, stay zero.
  put_u16(out, 0x18, 0x003E);
  put_u16(out, 0x1A, 3);
  put_u16(out, 0x1C, 0xFFFE);
  put_u16(out, 0x1E, 9);
  put_u16(out, 0x20, 6);
  put_u32(out, 0x2C, static_cast<std::uint32_t>(f));
  put_u32(out, 0x30, first_directory);
  put_u32(out, 0x38, static_cast<std::uint32_t>(kMiniCutoff));
  put_u32(out, 0x3C, first_mini_fat);
  put_u32(out, 0x40, mini_fat_sectors);
  // No DIFAT sectors are written, so the first DIFAT sector is end-of-chain and their count at
  // 0x48 stays zero.
  put_u32(out, 0x44, kEndOfChain);
  for (std::size_t k = 0; k < kHeaderDifatEntries; ++k) {
    // The FAT sector ids are listed in order, and the unused slots are free.
    put_u32(out, 0x4C + 4 * k, k < f ? static_cast<std::uint32_t>(m + k) : kFreeSector);
  }
  out.reserve(out.size() + sectors.size() + f * kSector);
  // The layout is the header, then the data sectors in id order, then the FAT sectors, matching
  // the ids recorded above.
  out.insert(out.end(), sectors.begin(), sectors.end());
  const std::vector<std::uint8_t> fat_bytes = to_le_bytes(fat);
  out.insert(out.end(), fat_bytes.begin(), fat_bytes.end());
  return out;
}

}  // namespace vestrim::cfb
