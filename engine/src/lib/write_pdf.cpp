#include "lib/write_pdf.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "lib/output_name.h"

namespace vestrim::lib {

Result<std::string> write_pdf(PdfWriter& writer, std::string_view from, std::string_view subject,
                              std::string_view date, std::span<const std::uint8_t> pdf) {
  return write_pdf(writer, from, subject, date, ByteSpans(&pdf, 1));
}

Result<std::string> write_pdf(PdfWriter& writer, std::string_view from, std::string_view subject,
                              std::string_view date, ByteSpans pdf) {
  const std::string base = pdf_base_name(from, subject, date);
  // Number 1 stands for the plain name, "base.pdf"; then "base (2).pdf" on.
  std::uint64_t first = 1;
  if (const auto it = writer.taken.find(base); it != writer.taken.end()) first = it->second;
  const NameFor name_for = [&](std::uint64_t n) {
    return n == 1 ? writer.out_dir / (base + ".pdf") : writer.out_dir / fmt::format("{} ({}).pdf", base, n);
  };
  Result<NewFile> file = write_new_file(writer.out_dir, pdf, first, name_for, writer.way, "cannot write the PDF");
  if (!file) return std::move(file).take_error();
  ++writer.written;
  writer.taken[base] = file->number + 1;
  return lossy_utf8(file->path.filename().native());
}

}  // namespace vestrim::lib
