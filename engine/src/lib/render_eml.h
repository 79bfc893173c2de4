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

// One attachment with data, as both renderers show it: a JPEG or PNG is
// placed on the page when its bytes allow it (else a note says why not), the
// bytes are embedded into `doc` under a file name made of `name` (see
// embedded_file_name; `unnamed` when nothing of it is left), and the line
// "{name} ({type}, {n} bytes)" followed by `marks` is listed with the name as
// the mail gives it. The document takes the bytes over; the picture drawn
// from them refers to them there, so neither is a copy.
void add_attachment(Section& section, pdfout::PdfDocument& doc, std::string_view name, std::string_view unnamed,
                    std::string_view media_type, std::vector<std::uint8_t>&& data, std::string_view marks);

// Turns one RFC 5322 message into a section: body text, header lines, and the
// attachments, which are embedded into `doc` as they are met (their decoded
// bytes move into it). Never fails;
// whatever could not be shown is explained in the section's notes.
Section render_eml(std::span<const std::uint8_t> message, pdfout::PdfDocument& doc);

}  // namespace vestrim::lib
