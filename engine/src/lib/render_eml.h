#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lib/section.h"

namespace vestrim::pdfout {
class PdfDocument;
}

namespace vestrim::lib {

using HeaderLine = std::pair<std::string, std::string>;

// The (label, value) pairs whose value is not empty, in the given order.
std::vector<HeaderLine> header_lines(std::vector<HeaderLine> pairs);

// Turns one RFC 5322 message into a section: body text, header lines, and the
// attachments, which are embedded into `doc` as they are met. Never fails;
// whatever could not be shown is explained in the section's notes.
Section render_eml(std::span<const std::uint8_t> message, pdfout::PdfDocument& doc);

}  // namespace vestrim::lib
