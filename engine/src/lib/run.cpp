/*
 * Drives one conversion call: it settles the output folder, lists the inputs, hands each file to
 * convert_file with a SeparatePdfs target, then logs a summary line and picks the outcome.
 * SeparatePdfs gives each message a fresh PdfDocument and, when that message's section arrives,
 * finishes it and writes one PDF through a PdfWriter shared by the whole call. Any written PDF
 * makes the outcome a report; otherwise the error text tells an empty input apart from unreadable
 * files.
 */
#include "lib/engine.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"
#include "base/utf8.h"
#include "lib/convert_file.h"
#include "lib/input_list.h"
#include "lib/progress_lines.h"
#include "lib/run_clock.h"
#include "lib/write_pdf.h"
#include "pdfout/pdf_document.h"

namespace vestrim::lib {
namespace {

// Settles the output folder before anything else: refuses a file, creates
// the folder with its missing parents (mode 0777 less the umask).
std::optional<RunError> prepare_out_dir(std::string_view out_dir) {
  const std::filesystem::path path{std::string(out_dir)};
  // Checked before any filesystem call, since a path holding a NUL byte cannot be handed to the
  // system; it is reported with the text for EINVAL.
  if (holds_nul(out_dir)) {
    return RunError::aborted(fmt::format("{}: cannot create output folder: {}", printable_utf8(out_dir),
                                         std::generic_category().message(EINVAL)));
  }
  std::error_code ec;
  // On error this is false, and create_directories below gets the chance to report the problem.
  if (std::filesystem::is_regular_file(path, ec)) {
    return RunError::aborted(fmt::format("{}: is a file, not a folder — choose a different output location",
                                         printable_utf8(out_dir)));
  }
  // An existing folder leaves `ec` clear, so it is not an error here.
  std::filesystem::create_directories(path, ec);
  if (ec) {
    return RunError::aborted(fmt::format("{}: cannot create output folder: {}", printable_utf8(out_dir), ec.message()));
  }
  return std::nullopt;
}

// Gives every message a document of its own and writes it as its own PDF.
// Stops at the first PDF that cannot be written.
class SeparatePdfs final : public MessageTarget {
 public:
  SeparatePdfs(std::filesystem::path out_dir, LogSink& log) : writer_{std::move(out_dir)}, log_(log) {}

  // Replaces any document still open; take_message or take_outlook must follow, since write
  // dereferences doc_.
  pdfout::PdfDocument& next_document() override { return doc_.emplace(); }

  std::optional<RunError> take_message(std::string_view display_name, std::optional<std::uint64_t> mailbox_number,
                                       const Section& section) override {
    Result<Written> written = write(section);
    if (!written) return RunError::aborted(std::move(written).take_error().message);
    log_.write(message_line(display_name, mailbox_number, written->file_name, written->size, section));
    return std::nullopt;
  }

  std::optional<RunError> take_outlook(std::string_view display_name, const msg::MsgMessage& message,
                                       const std::vector<Section>& sections) override {
    // One PDF per Outlook file, titled and named after the first section, the file's own message.
    Result<Written> written = write(sections.front());
    if (!written) return RunError::aborted(std::move(written).take_error().message);
    log_.write(msg_file_line(display_name, message, written->file_name, written->size, sections));
    return std::nullopt;
  }

  std::uint64_t written() const { return writer_.written; }
  std::uint64_t pdf_bytes() const { return pdf_bytes_; }

 private:
  struct Written {
    std::string file_name;
    std::uint64_t size = 0;
  };

  // Finishes the open document, titled and named after `first`, the
  // section of the file's own message, and writes it as a new PDF.
  Result<Written> write(const Section& first) {
    // Finishing consumes the document, and the moved-from object is dropped at once.
    std::move(*doc_).finish_into(first.subject, pdf_);
    doc_.reset();
    Result<std::string> file_name = write_pdf(writer_, first.from, first.subject, first.date, pdf_.pieces());
    // The size is read before clear(), and pdf_ is cleared whether or not the write succeeded, so
    // a failure leaves no bytes for the next message.
    const std::uint64_t size = pdf_.size();
    pdf_.clear();
    if (!file_name) return std::move(file_name).take_error();
    // Only PDFs actually written count toward the byte total.
    pdf_bytes_ += size;
    return Written{std::move(*file_name), size};
  }

  PdfWriter writer_;
  LogSink& log_;
  std::optional<pdfout::PdfDocument> doc_;
  // The finished PDF of the current message; its buffers serve every message.
  pdfout::PdfFile pdf_;
  std::uint64_t pdf_bytes_ = 0;
};

}  // namespace

RunOutcome run(std::string_view input, std::string_view out_dir, LogSink& log) {
  if (auto error = prepare_out_dir(out_dir)) return std::move(*error);
  // Timing starts after the folder is ready, so creating it is not part of the summary's seconds.
  const RunClock::time_point start = RunClock::now();

  Result<std::vector<std::filesystem::path>> inputs = list_inputs(input);
  if (!inputs) return RunError::aborted(std::move(inputs).take_error().message);

  FileTally tally;
  SeparatePdfs pdfs{std::filesystem::path(std::string(out_dir)), log};
  for (const auto& path : *inputs) {
    // A returned error ends the run here, before the summary line.
    if (auto error = convert_file(path, tally, log, pdfs)) return std::move(*error);
  }

  const std::uint64_t input_files = inputs->size();
  log.write(summary_line({input_files, tally.read, tally.failed, tally.messages, pdfs.pdf_bytes(),
                          seconds_since(start), tally.messages_with_unsupported, tally.unsupported_chars}));

  // Any written PDF makes the call a success, even when other files failed.
  if (pdfs.written() > 0) {
    return RunReport{input_files, tally.read, tally.failed, tally.messages, pdfs.written(), pdfs.pdf_bytes()};
  }
  // No PDF and no input files: the listing found nothing to read.
  if (input_files == 0) {
    return RunError::nothing_written(fmt::format(
        "Nothing was written: no email files found in {} — Vestrim reads .eml, .msg and .mbox files.",
        printable_utf8(input)));
  }
  // Inputs existed but none gave a PDF, so the failed count out of all inputs is reported.
  return RunError::nothing_written(fmt::format(
      "Nothing was written: {} of {} file(s) could not be read as an email (the reason is given above). "
      "Your originals are untouched.",
      tally.failed, input_files));
}

}  // namespace vestrim::lib
