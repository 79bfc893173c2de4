#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cfb/cfb_file.h"
#include "cfb/extract_budget.h"
#include "msg/property_stream.h"

namespace vestrim::msg {

// What the storages of one file share while they are read: the nesting
// level, and what the file's message tree may still hold and walk. A sound
// file stays far inside both bounds (limits.h); a forged directory that
// leads the reader to one stream or subtree from many places meets them.
struct MsgReadState {
  unsigned depth = 0;  // of the message being read; 0 for the file's own
  // Bytes the message tree may still hold: texts, attachment data and the
  // standalone files of attached messages, whose extractions take from it.
  cfb::ExtractBudget bytes{0};
  std::uint64_t walks_left = 0;

  // A state with the bounds of one read of `file`.
  static MsgReadState for_file(const cfb::CfbFile& file);

  // Takes `count` bytes from what may still be held; false, taking nothing,
  // when there are not enough left.
  bool take_bytes(std::uint64_t count) { return bytes.take(count); }
  // Takes `count` bytes, or all that are left when there are not enough:
  // what is already read is kept, and nothing more will be.
  void charge(std::uint64_t count) {
    if (!bytes.take(count)) (void)bytes.take(bytes.left());
  }
  // Takes `walks` directory entries; false, taking all that is left, when
  // there are not enough.
  bool take_walks(std::uint64_t walks);
  bool exhausted() const { return bytes.left() == 0 || walks_left == 0; }
};

// The file's bytes bound counts what is read as well as what is kept, so
// that a forged file whose storages share one long stream is not read over
// and over: once the bound is met nothing more is read.

// read_string_property, its text counted against what the file may hold.
// Code-page notes go to `code_page_notes`; a text past the bound is left out
// (the empty text) with a note in `notes`, and nothing more is read.
std::string read_bounded_string(const cfb::CfbFile& file, const cfb::CfbPath& path,
                                std::span<const cfb::CfbChild> children, std::uint16_t id, std::uint32_t code_page,
                                std::vector<std::string>& code_page_notes, std::vector<std::string>& notes,
                                MsgReadState& state);

// read_fixed_properties, what it read counted against what the file may
// hold; none once the bound is met.
std::vector<FixedProperty> read_bounded_fixed_properties(const cfb::CfbFile& file, const cfb::CfbPath& path,
                                                         std::size_t header_size, MsgReadState& state);

// The note of a text or data left out at the bound.
inline constexpr char kLeftOutAtBound[] = "texts left out: the file exceeds the reader's safety limits";
// The note of an RTF body whose decoding or text stopped at the bound.
inline constexpr char kRtfBodyCut[] = "compressed RTF body cut short: the file exceeds the reader's safety limits";

}  // namespace vestrim::msg
