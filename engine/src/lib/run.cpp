#include "lib/engine.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/utf8.h"
#include "lib/input_list.h"
#include "lib/mail_format.h"
#include "lib/progress_lines.h"
#include "lib/read_file.h"
#include "lib/render_eml.h"
#include "lib/write_pdf.h"
#include "mime/mbox.h"
#include "pdfout/layout.h"
#include "pdfout/pdf_document.h"

namespace vestrim::lib {
namespace {

using Clock = std::chrono::steady_clock;
using MessageBytes = std::span<const std::uint8_t>;

// The working state of one call; dropped when it returns.
struct RunState {
  std::filesystem::path out_dir;
  LogSink& log;
  std::uint64_t read = 0;
  std::uint64_t failed = 0;
  std::uint64_t messages = 0;
  std::uint64_t written = 0;
  NameNumbers name_numbers{};  // see write_pdf
  std::uint64_t pdf_bytes = 0;
  std::uint64_t unsupported_chars = 0;
  std::uint64_t messages_with_unsupported = 0;
  // The finished PDF of the current message; its buffers serve every message.
  pdfout::PdfFile pdf{};
};

// Settles the output folder before anything else: refuses a file, creates
// the folder with its missing parents (mode 0777 less the umask).
std::optional<RunError> prepare_out_dir(std::string_view out_dir) {
  const std::filesystem::path path{std::string(out_dir)};
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    return RunError::aborted(fmt::format("{}: is a file, not a folder — choose a different output location",
                                         lossy_utf8(out_dir)));
  }
  std::filesystem::create_directories(path, ec);
  if (ec) {
    return RunError::aborted(fmt::format("{}: cannot create output folder: {}", lossy_utf8(out_dir), ec.message()));
  }
  return std::nullopt;
}

// Converts one .eml file or every message of a mailbox, one PDF each, in
// order. Stops at the first PDF that cannot be written.
std::optional<RunError> convert_messages(RunState& state, std::span<const std::uint8_t> data,
                                         std::string_view display_name, bool mailbox) {
  std::vector<MessageBytes> messages;
  if (mailbox) {
    messages = mime::split_mbox(data);
    state.log.write(mailbox_line(display_name, messages.size()));
  } else {
    messages.push_back(data);
  }
  std::uint64_t number = 0;
  for (const MessageBytes message : messages) {
    ++number;
    Section section;
    {
      pdfout::PdfDocument doc;
      section = render_eml(message, doc);
      pdfout::add_section(doc, section);
      std::move(doc).finish_into(section.subject, state.pdf);
    }
    Result<std::string> file_name =
        write_pdf(state.written, state.out_dir, section.from, section.subject, section.date,
                  state.pdf.pieces(), &state.name_numbers);
    const std::uint64_t pdf_size = state.pdf.size();
    state.pdf.clear();
    if (!file_name) return RunError::aborted(std::move(file_name).take_error().message);
    state.log.write(message_line(display_name, mailbox ? std::optional(number) : std::nullopt, *file_name,
                                 pdf_size, section));
    state.pdf_bytes += pdf_size;
    state.unsupported_chars += section.unsupported_chars;
    if (section.unsupported_chars > 0) ++state.messages_with_unsupported;
  }
  ++state.read;
  state.messages += messages.size();
  return std::nullopt;
}

// Outlook messages are detected but not read yet: the file is reported and
// counted as failed, and the run goes on.
void reject_outlook(RunState& state, std::string_view display_name) {
  state.log.write(fmt::format("{}: cannot convert: Outlook .msg files are not supported yet\n", display_name));
  ++state.failed;
}

std::optional<RunError> convert_file(RunState& state, const std::filesystem::path& path) {
  Result<FileBytes> data = read_whole_file(path);
  if (!data) {
    state.log.write(cannot_read_line(path.native(), data.error()));
    ++state.failed;
    return std::nullopt;
  }
  const std::string display_name = lossy_utf8(path.filename().native());
  switch (detect_format(*data, display_name)) {
    case MailFormat::Outlook:
      reject_outlook(state, display_name);
      return std::nullopt;
    case MailFormat::Mailbox:
      return convert_messages(state, *data, display_name, true);
    case MailFormat::Message:
      return convert_messages(state, *data, display_name, false);
  }
  return std::nullopt;
}

double seconds_since(Clock::time_point start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  return static_cast<double>(whole.count()) + static_cast<double>((elapsed - whole).count()) / 1e9;
}

}  // namespace

RunOutcome run(std::string_view input, std::string_view out_dir, LogSink& log) {
  if (auto error = prepare_out_dir(out_dir)) return std::move(*error);
  const Clock::time_point start = Clock::now();

  Result<std::vector<std::filesystem::path>> inputs = list_inputs(input);
  if (!inputs) return RunError::aborted(std::move(inputs).take_error().message);

  RunState state{std::filesystem::path(std::string(out_dir)), log};
  for (const auto& path : *inputs) {
    if (auto error = convert_file(state, path)) return std::move(*error);
  }

  const std::uint64_t input_files = inputs->size();
  log.write(summary_line({input_files, state.read, state.failed, state.messages, state.pdf_bytes,
                          seconds_since(start), state.messages_with_unsupported, state.unsupported_chars}));

  if (state.written > 0) {
    return RunReport{input_files, state.read, state.failed, state.messages, state.written, state.pdf_bytes};
  }
  if (input_files == 0) {
    return RunError::nothing_written(fmt::format(
        "Nothing was written: no email files found in {} — Vestrim reads .eml, .msg and .mbox files.",
        lossy_utf8(input)));
  }
  return RunError::nothing_written(fmt::format(
      "Nothing was written: {} of {} file(s) could not be read as an email (the reason is given above). "
      "Your originals are untouched.",
      state.failed, input_files));
}

}  // namespace vestrim::lib
