#pragma once

// The per-file work that `run` and `combine` share: reading a mail file,
// picking its reader, rendering its messages and the progress lines and
// counts that belong to the file. What becomes of each rendered message (a
// PDF of its own, or the next section of one document) is the caller's.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "lib/engine.h"
#include "lib/log_sink.h"
#include "lib/section.h"

namespace vestrim::pdfout {
class PdfDocument;
}

namespace vestrim::lib {

// What one call has counted over its input files so far.
struct FileTally {
  std::uint64_t read = 0;      // files read and recognised whose messages were all taken
  std::uint64_t failed = 0;    // files that could not be read or were rejected
  std::uint64_t messages = 0;  // one per .eml, per mailbox message, per .msg
  std::uint64_t unsupported_chars = 0;
  std::uint64_t messages_with_unsupported = 0;
};

// Receives the messages of a file as they are rendered.
class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  // The open document the next message is rendered into; asked once per
  // message, just before it is rendered.
  virtual pdfout::PdfDocument& next_document() = 0;
  // One RFC 5322 message has been rendered into next_document() and laid out.
  // `mailbox_number` is its 1-based place in a mailbox, or nothing for a
  // single message. An error stops the call at once.
  [[nodiscard]] virtual std::optional<RunError> take_message(std::string_view display_name,
                                                             std::optional<std::uint64_t> mailbox_number,
                                                             const Section& section) = 0;
};

// Reads the file at `path` and hands each of its messages to `target`,
// logging the file's own lines (cannot read, mailbox count, rejection) and
// counting it in `tally`. Returns the target's error, which ends the call.
[[nodiscard]] std::optional<RunError> convert_file(const std::filesystem::path& path, FileTally& tally,
                                                   LogSink& log, MessageTarget& target);

}  // namespace vestrim::lib
