#pragma once

// Lays a section out on A4 pages: header lines with bold labels, a grey
// rule, the wrapped body, the attachment list, then the pictures.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/section.h"

namespace vestrim::pdfout {

class PdfDocument;

// Text markers inside LayoutLine::text.
inline constexpr char32_t kLabelMarker = 0x0001;  // bold label, then the value
inline constexpr char32_t kRuleMarker = 0x0002;   // a text of only this is the rule

struct LayoutLine {
  double size = 10.0;
  std::uint8_t font = 3;  // 3 Helvetica, 4 Helvetica-Bold
  std::string text;       // empty: a blank line
};

// Breaks text at blanks (U+0020) into lines at most `max_width` points wide,
// measured in Helvetica at size 10; a word wider than that is cut between
// characters. Never empty: an empty text gives one empty line.
std::vector<std::string> wrap_text(std::string_view text, double max_width);

// Appends the section's pictures and pages to the document (every section
// starts on a new page) and its embedded files to `doc.embedded_files`.
void add_section(PdfDocument& doc,
                 std::span<const std::pair<std::string, std::string>> headers,
                 std::string_view body, std::span<const lib::InlineImage> images,
                 std::span<const lib::EmbeddedFileRef> embedded_files,
                 std::span<const std::string> attachment_lines);

inline void add_section(PdfDocument& doc, const lib::Section& section) {
  add_section(doc, section.headers, section.body, section.images, section.embedded_files,
              section.attachment_lines);
}

}  // namespace vestrim::pdfout
