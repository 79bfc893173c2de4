#include "lib/engine.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"
#include "base/utf8.h"
#include "lib/convert_file.h"
#include "lib/progress_lines.h"
#include "lib/run_clock.h"
#include "lib/new_file.h"
#include "pdfout/pdf_document.h"

namespace vestrim::lib {
namespace {

// Collects every message of the call as the next section of one document.
class OneDocument final : public MessageTarget {
 public:
  explicit OneDocument(LogSink& log) : log_(log) {}

  pdfout::PdfDocument& next_document() override { return doc_; }

  std::optional<RunError> take_message(std::string_view display_name, std::optional<std::uint64_t> mailbox_number,
                                       const Section& section) override {
    log_.write(section_line(display_name, mailbox_number, take(section), section));
    return std::nullopt;
  }

  std::optional<RunError> take_outlook(std::string_view display_name, const msg::MsgMessage& message,
                                       const std::vector<Section>& sections) override {
    log_.write(msg_section_line(display_name, message, take(sections.front()), sections));
    return std::nullopt;
  }

  // The first message's subject, trimmed, "(no subject)" when that leaves
  // nothing, and "(+n)" for the n messages after it.
  std::string title(std::uint64_t messages) const {
    const std::string_view trimmed = title_ ? trim_white_space(*title_) : std::string_view();
    const std::string_view first = trimmed.empty() ? std::string_view("(no subject)") : trimmed;
    if (messages <= 1) return std::string(first);
    return fmt::format("{} (+{})", first, messages - 1);
  }

  // Builds the file into `pdf` as pieces that refer to the document's
  // embedded data rather than copying it.
  void finish_into(std::uint64_t messages, pdfout::PdfFile& pdf) && {
    std::move(doc_).finish_into(title(messages), pdf);
  }

 private:
  LogSink& log_;
  pdfout::PdfDocument doc_;
  std::optional<std::string> title_;  // unset until the first message is taken
  std::uint64_t messages_taken_ = 0;

  // Counts one message, whose own section is `first`, and returns its
  // ordinal; a .msg file's attached messages take none. The first message
  // taken gives the title.
  std::uint64_t take(const Section& first) {
    if (!title_) title_ = first.subject;
    return ++messages_taken_;
  }
};

// "name (n).ext" beside `path`, or "name (n)" when it has no extension; a
// leading dot does not start an extension. The name's bytes are the user's
// and stay as they are, UTF-8 or not.
std::filesystem::path numbered_path(const std::filesystem::path& path, std::uint64_t n) {
  return path.parent_path() / (path.stem().native() + fmt::format(" ({})", n) + path.extension().native());
}

// Writes the PDF beside `out_file` and names it `out_file`, or the first
// numbered name beside it at which nothing exists. Returns the path written.
Result<std::filesystem::path> write_new_pdf(const std::filesystem::path& out_file, ByteSpans pdf) {
  const NameFor name_for = [&](std::uint64_t n) { return n == 1 ? out_file : numbered_path(out_file, n); };
  WriteWay way = WriteWay::UnnamedThenLink;
  Result<NewFile> file =
      write_new_file(out_file.parent_path(), pdf, 1, name_for, way, "cannot write the combined PDF");
  if (!file) return std::move(file).take_error();
  return std::move(file->path);
}

}  // namespace

RunOutcome combine(std::span<const std::string> files, std::string_view out_file, LogSink& log) {
  if (files.empty()) return RunError::aborted("choose at least one email file to combine");
  const std::filesystem::path out_path{std::string(out_file)};
  std::error_code ec;
  if (!holds_nul(out_file) && std::filesystem::is_directory(out_path, ec)) {
    return RunError::aborted(fmt::format("{}: is a folder, not a file — choose a filename for the combined PDF",
                                         printable_utf8(out_file)));
  }
  const RunClock::time_point start = RunClock::now();

  FileTally tally;
  OneDocument document{log};
  for (const std::string& file : files) {
    if (auto error = convert_file(std::filesystem::path(file), tally, log, document)) return std::move(*error);
  }
  if (tally.messages == 0) {
    return RunError::aborted("none of the chosen files could be read as an email — nothing was written");
  }

  pdfout::PdfFile pdf;
  std::move(document).finish_into(tally.messages, pdf);
  Result<std::filesystem::path> written = write_new_pdf(out_path, pdf.pieces());
  if (!written) return RunError::aborted(std::move(written).take_error().message);
  const double seconds = seconds_since(start);

  log.write(combined_line(tally.messages, written->native(), pdf.size()));
  log.write(summary_line({files.size(), tally.read, tally.failed, tally.messages, pdf.size(), seconds,
                          tally.messages_with_unsupported, tally.unsupported_chars}));
  return RunReport{files.size(), tally.read, tally.failed, tally.messages, 1, pdf.size()};
}

}  // namespace vestrim::lib
