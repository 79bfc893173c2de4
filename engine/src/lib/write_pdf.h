#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/result.h"

namespace vestrim::lib {

// What writing the PDFs of one call keeps from one PDF to the next. The
// caller makes one for the output folder, hands it to every write_pdf of the
// call and reads `written` at the end.
struct PdfWriter {
  std::filesystem::path out_dir;  // the output folder, already created
  std::uint64_t written = 0;      // PDFs written so far
  // Per base name, the first number not yet known to be taken, so that the
  // k-th PDF of one name starts there instead of probing the k - 1 names
  // before it again: a mailbox of many alike messages would otherwise cost
  // k * k / 2 file creations. A name that another program frees meanwhile is
  // not reused before the next call.
  std::unordered_map<std::string, std::uint64_t> taken{};
};

// Writes one finished PDF into `writer.out_dir` under a name made from the
// message's sender, subject and date (see pdf_base_name), numbering it
// "name (2).pdf", "name (3).pdf" ... when something already exists there. A
// file is only ever created where nothing exists, so nothing is overwritten,
// not even a file another program creates while we pick the name.
// On success adds 1 to `writer.written` and returns the file name written;
// on failure returns "<path>: cannot write the PDF: <reason>" (the run stops).
[[nodiscard]] Result<std::string> write_pdf(PdfWriter& writer, std::string_view from, std::string_view subject,
                                            std::string_view date, std::span<const std::uint8_t> pdf);

// The file as byte ranges written one after another (PdfFile::pieces).
using ByteSpans = std::span<const std::span<const std::uint8_t>>;
[[nodiscard]] Result<std::string> write_pdf(PdfWriter& writer, std::string_view from, std::string_view subject,
                                            std::string_view date, ByteSpans pdf);

enum class CreateOutcome : std::uint8_t { Written, Exists, Failed };

// Creates `path` only when nothing exists there (not even a dangling link)
// and writes all of `data` into it, the ranges in order, with as few system
// calls as the system allows. On Failed, `error` holds the system's
// description and no partial file is left behind.
CreateOutcome create_new_file(const std::filesystem::path& path, ByteSpans data, std::string& error);
CreateOutcome create_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                              std::string& error);

}  // namespace vestrim::lib
