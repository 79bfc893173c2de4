#include "lib/progress_lines.h"

#include <fmt/format.h>

#include "base/utf8.h"

namespace vestrim::lib {

std::uint64_t count_chars(std::string_view text) {
  std::uint64_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) {
    // Each ASCII byte is one character.
    const std::size_t ascii_end = ascii_run_end(text, pos);
    if (ascii_end != pos) {
      // The loop header adds one for this pass as well, hence the minus one: a run of 4 bytes adds
      // 3 here and 1 there. For "héllo 你" (11 bytes) the passes are h, é, "llo " and 你, giving 1 +
      // 1 + 4 + 1 = 7.
      count += ascii_end - pos - 1;
      pos = ascii_end;
      continue;
    }
    (void)next_code_point(text, pos);
  }
  return count;
}

std::string notes_suffix(const std::vector<std::string>& notes) {
  // With no notes the suffix is empty, so the line ends right after its last count; notes
  // {"first", "second"} give " | notes: first; second".
  if (notes.empty()) return {};
  std::string suffix = " | notes: ";
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (i != 0) suffix += "; ";
    suffix += printable_utf8(notes[i]);
  }
  return suffix;
}

std::string cannot_read_line(std::string_view path, std::string_view reason) {
  return fmt::format("{}: cannot read: {}\n", printable_utf8(path), printable_utf8(reason));
}

std::string not_msg_line(std::string_view display_name, std::string_view reason) {
  return fmt::format("{}: CFB container but not readable as .msg: {}\n", printable_utf8(display_name),
                     printable_utf8(reason));
}

std::string mailbox_line(std::string_view display_name, std::uint64_t messages) {
  return fmt::format("{}: mbox with {} message(s)\n", printable_utf8(display_name), messages);
}

namespace {

// The line of one RFC 5322 message; `destination` says where it went.
std::string eml_line(std::string_view display_name, std::optional<std::uint64_t> mailbox_number,
                     std::string_view destination, const Section& section) {
  // A mailbox number appears as " #n" right after the name, as in "box.mbox #1:"; a single message
  // has none and reads "x.eml:".
  const std::string number = mailbox_number ? fmt::format(" #{}", *mailbox_number) : std::string();
  return fmt::format(
      "{}{}: -> {} | body from {} ({} chars) | parts {} | images inline {} | "
      "attachments embedded {} | unsupported chars {}{}\n",
      printable_utf8(display_name), number, destination, section.body_source, count_chars(section.body),
      section.parts, section.images.size(), section.embedded_files.size(), section.unsupported_chars,
      notes_suffix(section.notes));
}

// The line of one Outlook message; `destination` says where it went. The
// first section is the message's own.
std::string outlook_line(std::string_view display_name, const msg::MsgMessage& message,
                         std::string_view destination, const std::vector<Section>& sections) {
  // Attachment, image and note totals run over every section, attached messages included, while
  // the body source and character count come from the first section alone.
  std::uint64_t embedded = 0;
  std::uint64_t images = 0;
  std::vector<std::string> notes;
  for (const Section& section : sections) {
    embedded += section.embedded_files.size();
    images += section.images.size();
    notes.insert(notes.end(), section.notes.begin(), section.notes.end());
  }
  // With no sections a default Section stands in for the message's own, and the nested count stays
  // 0 instead of wrapping below zero; three sections give "nested messages 2".
  const Section empty;
  const Section& own = sections.empty() ? empty : sections.front();
  const std::uint64_t nested = sections.empty() ? 0 : sections.size() - 1;
  return fmt::format(
      "{}: .msg [{}] -> {} | body from {} ({} chars) | recipients {} | attachments embedded {} | "
      "images inline {} | nested messages {} | unsupported chars {}{}\n",
      printable_utf8(display_name), printable_utf8(message.message_class), destination, own.body_source,
      count_chars(own.body), message.recipients.size(), embedded, images, nested, unsupported_chars_of(sections),
      notes_suffix(notes));
}

}  // namespace

// outlook_line uses this sum for its "unsupported chars" field, so a message and its attached
// messages report one total.
std::uint64_t unsupported_chars_of(const std::vector<Section>& sections) {
  std::uint64_t sum = 0;
  for (const Section& section : sections) sum += section.unsupported_chars;
  return sum;
}

std::string msg_file_line(std::string_view display_name, const msg::MsgMessage& message,
                          std::string_view file_name, std::uint64_t pdf_size, const std::vector<Section>& sections) {
  // The destination reads "<file_name> (<pdf_size> bytes)", e.g. "a.pdf (99 bytes)";
  // msg_section_line passes "section <ordinal>" instead and the rest of the line is the same.
  return outlook_line(display_name, message, fmt::format("{} ({} bytes)", file_name, pdf_size), sections);
}

std::string msg_section_line(std::string_view display_name, const msg::MsgMessage& message, std::uint64_t ordinal,
                             const std::vector<Section>& sections) {
  return outlook_line(display_name, message, fmt::format("section {}", ordinal), sections);
}

std::string message_line(std::string_view display_name, std::optional<std::uint64_t> mailbox_number,
                         std::string_view file_name, std::uint64_t pdf_size, const Section& section) {
  return eml_line(display_name, mailbox_number, fmt::format("{} ({} bytes)", file_name, pdf_size), section);
}

std::string section_line(std::string_view display_name, std::optional<std::uint64_t> mailbox_number,
                         std::uint64_t ordinal, const Section& section) {
  return eml_line(display_name, mailbox_number, fmt::format("section {}", ordinal), section);
}

std::string combined_line(std::uint64_t messages, std::string_view path, std::uint64_t pdf_size) {
  return fmt::format("COMBINED: {} message(s) -> {} ({} bytes)\n", messages, printable_utf8(path), pdf_size);
}

std::string summary_line(const SummaryCounts& c) {
  // A zero or negative time gives a rate of 0.0 instead of a division by it; otherwise 1000
  // messages in 0.5 s print as "2000.0 msg/s".
  const double rate = c.seconds > 0 ? static_cast<double>(c.messages) / c.seconds : 0.0;
  return fmt::format(
      "SUMMARY: {} input file(s), {} read, {} failed, {} message(s) -> {} PDF byte(s) in {:.3f} s "
      "({:.1f} msg/s); messages with unsupported characters: {} ({} chars in total, each printed as "
      "'?')\n",
      c.input_files, c.read, c.failed, c.messages, c.pdf_bytes, c.seconds, rate,
      c.messages_with_unsupported, c.unsupported_chars);
}

}  // namespace vestrim::lib
