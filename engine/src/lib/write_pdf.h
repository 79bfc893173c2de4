#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/result.h"
#include "lib/new_file.h"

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
  // How the PDFs get their names in this folder: the best way its file
  // system takes, learnt at the first write (see write_new_file).
  WriteWay way = WriteWay::UnnamedThenLink;
};

// Writes one finished PDF into `writer.out_dir` under a name made from the
// message's sender, subject and date (see pdf_base_name), numbering it
// "name (2).pdf", "name (3).pdf" ... when something already exists there. A
// file is only ever created where nothing exists, so nothing is overwritten,
// not even a file another program creates while we pick the name; and it
// gets its name only once it is whole (write_new_file).
// On success adds 1 to `writer.written` and returns the file name written;
// on failure returns "<path>: cannot write the PDF: <reason>" (the run stops).
[[nodiscard]] Result<std::string> write_pdf(PdfWriter& writer, std::string_view from, std::string_view subject,
                                            std::string_view date, std::span<const std::uint8_t> pdf);
[[nodiscard]] Result<std::string> write_pdf(PdfWriter& writer, std::string_view from, std::string_view subject,
                                            std::string_view date, ByteSpans pdf);

}  // namespace vestrim::lib
