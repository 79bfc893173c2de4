/*
 * Chooses how a mail file's bytes are read: as a compound file, a mailbox or one message, by its
 * first bytes and, for a mailbox, its name.
 */
#include "lib/mail_format.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "cfb/format.h"

namespace vestrim::lib {
namespace {

// Also false when the data is shorter than the prefix, so an empty file matches no non-empty
// prefix.
bool starts_with(std::span<const std::uint8_t> data, std::span<const std::uint8_t> prefix) {
  return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

}  // namespace

std::span<const std::uint8_t> without_byte_order_mark(std::span<const std::uint8_t> data) {
  static constexpr std::array<std::uint8_t, 3> kByteOrderMark = {0xEF, 0xBB, 0xBF};
  return starts_with(data, kByteOrderMark) ? data.subspan(kByteOrderMark.size()) : data;
}

MailFormat detect_format(std::span<const std::uint8_t> data, std::string_view display_name) {
  // The signature is tested on the raw bytes, so a compound file preceded by a byte order mark
  // falls through to Message.
  if (starts_with(data, cfb::kSignature)) return MailFormat::Outlook;
  static constexpr std::array<std::uint8_t, 5> kFromLine = {'F', 'r', 'o', 'm', ' '};
  if (starts_with(without_byte_order_mark(data), kFromLine) && ascii_iends_with(display_name, ".mbox")) {
    return MailFormat::Mailbox;
  }
  return MailFormat::Message;
}

}  // namespace vestrim::lib
