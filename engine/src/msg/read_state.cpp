/*
 * Bounds the work and output of reading one MSG file. for_file sizes a byte budget from the input
 * length and a walk budget from the number of directory entries. The bounded readers check that
 * budget before reading and charge it after. When the budget runs out, a string is replaced by an
 * empty text and a kLeftOutAtBound note, and the fixed properties come back empty.
 */
#include "msg/read_state.h"

#include "msg/limits.h"
#include "msg/string_property.h"

namespace vestrim::msg {
namespace {

// [MS-OXMSG] 2.4.2: one fixed property entry.
constexpr std::uint64_t kFixedEntrySize = 16;

}  // namespace

MsgReadState MsgReadState::for_file(const cfb::CfbFile& file) {
  MsgReadState state;
  state.bytes = cfb::ExtractBudget::for_input(file.data.size());
  // For example, 10 directory entries allow 10 × kWalksPerEntry + kWalkAllowance walks.
  state.walks_left = file.entries.size() * kWalksPerEntry + kWalkAllowance;
  return state;
}

bool MsgReadState::take_walks(std::uint64_t walks) {
  // A request larger than what is left uses up the whole remainder and fails, so every later
  // request fails too.
  if (walks > walks_left) {
    walks_left = 0;
    return false;
  }
  walks_left -= walks;
  return true;
}

std::string read_bounded_string(const cfb::CfbFile& file, const cfb::CfbPath& path,
                                std::span<const cfb::CfbChild> children, std::uint16_t id, std::uint32_t code_page,
                                std::vector<std::string>& code_page_notes, std::vector<std::string>& notes,
                                MsgReadState& state) {
  // With the budget already spent, the string is not read at all, and the note records that it was
  // left out.
  if (state.bytes.left() == 0) {
    notes.emplace_back(kLeftOutAtBound);
    return {};
  }
  std::string text = read_string_property(file, path, children, id, code_page, code_page_notes);
  if (state.take_bytes(text.size())) return text;
  // A text that does not fit is still charged by its size, and it is then dropped in favour of the
  // note.
  state.charge(text.size());
  notes.emplace_back(kLeftOutAtBound);
  return {};
}

std::vector<FixedProperty> read_bounded_fixed_properties(const cfb::CfbFile& file, const cfb::CfbPath& path,
                                                         std::size_t header_size, MsgReadState& state) {
  if (state.bytes.left() == 0) return {};
  std::vector<FixedProperty> fixed = read_fixed_properties(file, path, header_size);
  // The charge is the header plus 16 bytes for each entry kept. Entries that were skipped or
  // dropped are not charged.
  state.charge(header_size + kFixedEntrySize * fixed.size());
  return fixed;
}

}  // namespace vestrim::msg
