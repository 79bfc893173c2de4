#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/section.h"

namespace vestrim::pdfout {
class PdfDocument;
}

namespace vestrim::lib {

// The name a file is embedded under: one file name, never a path. A PDF
// reader takes "/" in a file specification as a path separator and saves an
// attachment under that path, and a mail's names are the sender's to choose
// (RFC 2183 §2.3: a receiver must not honour directory information in them).
// Every "/" and "\" and every control character (U+0000 to U+001F, U+007F,
// U+0080 to U+009F) becomes "_"; a name left empty, "." or ".." gives way
// to `unnamed`, the name the message's own rules give an attachment without
// one. All other bytes are kept as they are.
std::string embedded_file_name(std::string_view name, std::string_view unnamed);

// The embedded file name of the standalone copy of an attached Outlook
// message: Outlook names such an attachment after its subject, so ".msg" is
// appended unless the name already ends in it (in any letter case), and the
// saved copy opens as what it is.
std::string standalone_message_file_name(std::string_view name, std::string_view unnamed);

// Embeds `data` into `doc` under `file_name` (an embedded file name, made by
// one of the two functions above) and refers the section to it. The
// document takes the bytes over.
void embed_attachment(Section& section, pdfout::PdfDocument& doc, std::string file_name, std::string_view media_type,
                      std::vector<std::uint8_t>&& data);

}  // namespace vestrim::lib
