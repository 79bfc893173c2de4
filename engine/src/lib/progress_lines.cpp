#include "lib/progress_lines.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/utf8.h"

namespace vestrim::lib {

std::uint64_t count_chars(std::string_view text) {
  std::uint64_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) {
    // Each ASCII byte is one character.
    const std::size_t ascii_end = ascii_run_end(text, pos);
    if (ascii_end != pos) {
      count += ascii_end - pos - 1;
      pos = ascii_end;
      continue;
    }
    (void)next_code_point(text, pos);
  }
  return count;
}

std::string notes_suffix(const std::vector<std::string>& notes) {
  if (notes.empty()) return {};
  return fmt::format(" | notes: {}", fmt::join(notes, "; "));
}

std::string cannot_read_line(std::string_view path, std::string_view reason) {
  return fmt::format("{}: cannot read: {}\n", lossy_utf8(path), reason);
}

std::string mailbox_line(std::string_view display_name, std::uint64_t messages) {
  return fmt::format("{}: mbox with {} message(s)\n", display_name, messages);
}

namespace {

// The line of one RFC 5322 message; `destination` says where it went.
std::string eml_line(std::string_view display_name, std::optional<std::uint64_t> mailbox_number,
                     std::string_view destination, const Section& section) {
  const std::string number = mailbox_number ? fmt::format(" #{}", *mailbox_number) : std::string();
  return fmt::format(
      "{}{}: -> {} | body from {} ({} chars) | parts {} | images inline {} | "
      "attachments embedded {} | unsupported chars {}{}\n",
      display_name, number, destination, section.body_source, count_chars(section.body), section.parts,
      section.images.size(), section.embedded_files.size(), section.unsupported_chars,
      notes_suffix(section.notes));
}

}  // namespace

std::string message_line(std::string_view display_name, std::optional<std::uint64_t> mailbox_number,
                         std::string_view file_name, std::uint64_t pdf_size, const Section& section) {
  return eml_line(display_name, mailbox_number, fmt::format("{} ({} bytes)", file_name, pdf_size), section);
}

std::string section_line(std::string_view display_name, std::optional<std::uint64_t> mailbox_number,
                         std::uint64_t ordinal, const Section& section) {
  return eml_line(display_name, mailbox_number, fmt::format("section {}", ordinal), section);
}

std::string combined_line(std::uint64_t messages, std::string_view path, std::uint64_t pdf_size) {
  return fmt::format("COMBINED: {} message(s) -> {} ({} bytes)\n", messages, lossy_utf8(path), pdf_size);
}

std::string summary_line(const SummaryCounts& c) {
  const double rate = c.seconds > 0 ? static_cast<double>(c.messages) / c.seconds : 0.0;
  return fmt::format(
      "SUMMARY: {} input file(s), {} read, {} failed, {} message(s) -> {} PDF byte(s) in {:.3f} s "
      "({:.1f} msg/s); messages with unsupported characters: {} ({} chars in total, each printed as "
      "'?')\n",
      c.input_files, c.read, c.failed, c.messages, c.pdf_bytes, c.seconds, rate,
      c.messages_with_unsupported, c.unsupported_chars);
}

}  // namespace vestrim::lib
