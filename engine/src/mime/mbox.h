#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vestrim::mime {

// Cuts a mailbox into its messages: every line that begins with "From "
// (case-sensitive) separates two messages and is dropped; bytes before the
// first one are dropped. A message whose last line is empty gives that line
// up: it is the one mailbox writers put before each separator line. The
// messages are views into `data`, in file order.
// Input without a separator line is one message; empty input gives none.
std::vector<std::span<const std::uint8_t>> split_mbox(std::span<const std::uint8_t> data);

}  // namespace vestrim::mime
