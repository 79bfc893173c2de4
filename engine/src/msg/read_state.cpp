#include "msg/read_state.h"

#include <fmt/format.h>

#include "msg/limits.h"
#include "msg/string_property.h"

namespace vestrim::msg {

MsgReadState MsgReadState::for_file(const cfb::CfbFile& file) {
  MsgReadState state;
  state.bytes = cfb::ExtractBudget::for_input(file.data.size());
  state.walks_left = file.entries.size() * kWalksPerEntry + kWalkAllowance;
  return state;
}

bool MsgReadState::take_walks(std::uint64_t walks) {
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
  std::string text = read_string_property(file, path, children, id, code_page, code_page_notes);
  if (state.take_bytes(text.size())) return text;
  notes.push_back(fmt::format("property 0x{:04X} left out: the file exceeds the reader's safety limits", id));
  return {};
}

}  // namespace vestrim::msg
