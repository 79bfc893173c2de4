/*
 * Turns names taken from a mail into single file names and embeds attachment bytes into the PDF.
 * embedded_file_name walks the name one code point at a time, swapping separators and controls for
 * "_"; standalone_message_file_name builds on it, and embed_attachment records the number
 * embed_file returns so the section can refer to the file.
 */
#include "lib/embedded_name.h"

#include "base/text.h"
#include "base/utf8.h"
#include "pdfout/pdf_document.h"

namespace vestrim::lib {
namespace {

bool is_separator_or_control(char32_t c) {
  return c == U'/' || c == U'\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string embedded_file_name(std::string_view name, std::string_view unnamed) {
  std::string out;
  out.reserve(name.size());
  std::size_t pos = 0;
  while (pos < name.size()) {
    // next_code_point moves pos past the code point, so start keeps its first byte and the bytes
    // can be copied unchanged; "a/b" gives "a_b".
    const std::size_t start = pos;
    // An ill-formed sequence decodes as U+FFFD and is copied as it stands.
    if (is_separator_or_control(next_code_point(name, pos))) {
      out.push_back('_');
    } else {
      out.append(name.substr(start, pos - start));
    }
  }
  // Only these exact names give way, so "..." stays as it is.
  if (out.empty() || out == "." || out == "..") return std::string(unnamed);
  return out;
}

std::string standalone_message_file_name(std::string_view name, std::string_view unnamed) {
  std::string file_name = embedded_file_name(name, unnamed);
  // "REPORT.MSG" is kept as it is, while "x.eml" becomes "x.eml.msg".
  if (!ascii_iends_with(file_name, ".msg")) file_name += ".msg";
  return file_name;
}

void embed_attachment(Section& section, pdfout::PdfDocument& doc, std::string file_name, std::string_view media_type,
                      std::vector<std::uint8_t>&& data) {
  const std::uint64_t filespec = doc.embed_file(file_name, media_type, std::move(data));
  // file_name is moved only after embed_file has used it.
  section.embedded_files.push_back(EmbeddedFileRef{std::move(file_name), filespec});
}

}  // namespace vestrim::lib
