#pragma once

// The lines the engine writes to its log sink. Each ends in "\n". Every text
// from the input that a line carries (paths, names, the message class,
// notes) is shown with bytes that are not UTF-8 and control characters
// replaced by U+FFFD (printable_utf8), so that it can neither end the line
// early, forge a line of its own, nor reach a terminal as an escape sequence.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/section.h"
#include "msg/msg_message.h"

namespace vestrim::lib {

// Counts a text's characters (Unicode scalar values).
std::uint64_t count_chars(std::string_view text);

// "" when there are no notes, else " | notes: " and the notes joined by "; ".
std::string notes_suffix(const std::vector<std::string>& notes);

// "<path>: cannot read: <reason>"
std::string cannot_read_line(std::string_view path, std::string_view reason);

// "<name>: CFB container but not readable as .msg: <reason>"
std::string not_msg_line(std::string_view display_name, std::string_view reason);

// "<name>: mbox with <n> message(s)"
std::string mailbox_line(std::string_view display_name, std::uint64_t messages);

// The line for one converted RFC 5322 message; `mailbox_number` is its
// 1-based place in a mailbox, or nothing for a single message.
std::string message_line(std::string_view display_name, std::optional<std::uint64_t> mailbox_number,
                         std::string_view file_name, std::uint64_t pdf_size, const Section& section);

// The line for one RFC 5322 message put into a combined document as its
// `ordinal`-th message; `mailbox_number` as for message_line.
std::string section_line(std::string_view display_name, std::optional<std::uint64_t> mailbox_number,
                         std::uint64_t ordinal, const Section& section);

// The line for one converted Outlook message, rendered as `sections`: its
// own first, then its attached messages. The notes are those of every
// section, in section order.
std::string msg_file_line(std::string_view display_name, const msg::MsgMessage& message,
                          std::string_view file_name, std::uint64_t pdf_size, const std::vector<Section>& sections);

// The line for one Outlook message put into a combined document as its
// `ordinal`-th message; its attached messages take no ordinal.
std::string msg_section_line(std::string_view display_name, const msg::MsgMessage& message, std::uint64_t ordinal,
                             const std::vector<Section>& sections);

// The sum of the sections' unsupported characters.
std::uint64_t unsupported_chars_of(const std::vector<Section>& sections);

// "COMBINED: <n> message(s) -> <path> (<size> bytes)"
std::string combined_line(std::uint64_t messages, std::string_view path, std::uint64_t pdf_size);

struct SummaryCounts {
  std::uint64_t input_files = 0;
  std::uint64_t read = 0;
  std::uint64_t failed = 0;
  std::uint64_t messages = 0;
  std::uint64_t pdf_bytes = 0;
  double seconds = 0;
  std::uint64_t messages_with_unsupported = 0;
  std::uint64_t unsupported_chars = 0;
};

// "SUMMARY: ..." with the time to the millisecond and the rate in messages
// per second to one decimal (0.0 when no time has passed).
std::string summary_line(const SummaryCounts& counts);

}  // namespace vestrim::lib
