/*
 * Reads one input file, decides from its bytes and name whether it is an Outlook .msg, a mailbox
 * or a single message, renders each message into the document the target hands out, and updates
 * the tally. Files that cannot be read and .msg files the reader rejects are logged and counted as
 * failed, but return nothing, so the caller goes on to the next file; only an error returned by
 * the target ends the call. For each turn the target's next_document() is asked once, just before
 * rendering, and the sections are laid out with add_section before the target is told about them.
 */
#include "lib/convert_file.h"

#include <span>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "lib/mail_format.h"
#include "lib/progress_lines.h"
#include "lib/read_file.h"
#include "lib/render_eml.h"
#include "lib/render_msg.h"
#include "mime/mbox.h"
#include "msg/msg_reader.h"
#include "pdfout/layout.h"

namespace vestrim::lib {
namespace {

using MessageBytes = std::span<const std::uint8_t>;

// One .eml file or every message of a mailbox, in order.
std::optional<RunError> convert_messages(std::span<const std::uint8_t> data, std::string_view display_name,
                                         bool mailbox, FileTally& tally, LogSink& log, MessageTarget& target) {
  // Each span points into `data`, so the caller's buffer must outlive this loop.
  std::vector<MessageBytes> messages;
  if (mailbox) {
    messages = mime::split_mbox(data);
    // The mailbox's count line is logged before any line for its messages.
    log.write(mailbox_line(display_name, messages.size()));
  } else {
    messages.push_back(data);
  }
  // The 1-based place of each message in the mailbox; it is handed to the target only for a
  // mailbox, never for a single message.
  std::uint64_t number = 0;
  for (const MessageBytes message : messages) {
    ++number;
    pdfout::PdfDocument& doc = target.next_document();
    const Section section = render_eml(message, doc);
    pdfout::add_section(doc, section);
    // An error returns at once, before this message's unsupported characters are counted and
    // before the file's messages are added to tally.messages, so a file's messages are counted
    // only when every one was taken.
    if (auto error = target.take_message(display_name, mailbox ? std::optional(number) : std::nullopt, section)) {
      return error;
    }
    tally.unsupported_chars += section.unsupported_chars;
    if (section.unsupported_chars > 0) ++tally.messages_with_unsupported;
  }
  // A mailbox of three messages adds 1 to read and 3 to messages; a mailbox that splits into no
  // messages still counts as read, with 0 messages.
  ++tally.read;
  tally.messages += messages.size();
  return std::nullopt;
}

// Every Outlook message, for run and combine alike, goes through here and
// only here: one message and its attached messages, depth first, become the
// sections of one turn of the target.
std::optional<RunError> convert_outlook(std::span<const std::uint8_t> data, std::string_view display_name,
                                        FileTally& tally, LogSink& log, MessageTarget& target) {
  // A parse failure is logged and counted as failed, and returns nothing, so this file is skipped
  // but the call goes on.
  Result<msg::MsgMessage> message = msg::read_msg(data);
  if (!message) {
    log.write(not_msg_line(display_name, message.error()));
    ++tally.failed;
    return std::nullopt;
  }
  // One document serves the message and all its attached messages; render_msg appends their
  // sections to `sections`.
  pdfout::PdfDocument& doc = target.next_document();
  std::vector<Section> sections;
  render_msg(*message, doc, sections, 0);
  // Layout runs only after all rendering, in the order render_msg produced the sections.
  for (const Section& section : sections) pdfout::add_section(doc, section);
  if (auto error = target.take_outlook(display_name, *message, sections)) return error;
  // Unsupported characters are summed over every section, but messages_with_unsupported rises by
  // at most one for the whole .msg.
  const std::uint64_t unsupported = unsupported_chars_of(sections);
  tally.unsupported_chars += unsupported;
  if (unsupported > 0) ++tally.messages_with_unsupported;
  ++tally.read;
  // The attached messages add nothing here: one .msg file counts as one message.
  ++tally.messages;
  return std::nullopt;
}

}  // namespace

std::optional<RunError> convert_file(const std::filesystem::path& path, FileTally& tally, LogSink& log,
                                     MessageTarget& target) {
  Result<FileBytes> data = read_whole_file(path);
  if (!data) {
    // An unreadable file is logged with the path exactly as given, not with the display name used
    // for files that were read.
    log.write(cannot_read_line(path.native(), data.error()));
    ++tally.failed;
    return std::nullopt;
  }
  // lossy_utf8 lets a file name that is not valid UTF-8 still be shown in the log.
  const std::string display_name = lossy_utf8(path.filename().native());
  switch (detect_format(*data, display_name)) {
    case MailFormat::Outlook:
      return convert_outlook(*data, display_name, tally, log, target);
    case MailFormat::Mailbox:
      // A byte order mark is stripped for mailboxes and single messages, but an Outlook file goes
      // to the .msg reader with its bytes exactly as read.
      return convert_messages(without_byte_order_mark(*data), display_name, true, tally, log, target);
    case MailFormat::Message:
      return convert_messages(without_byte_order_mark(*data), display_name, false, tally, log, target);
  }
  // Reached only when detect_format gives a value outside the three cases; nothing is logged or
  // counted then.
  return std::nullopt;
}

}  // namespace vestrim::lib
