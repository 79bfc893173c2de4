#pragma once

#include <string>
#include <string_view>

namespace vestrim::app {

// The path to write a combined PDF to: `path` unchanged when its final
// component ends in ".pdf" in any letter case (".pdf" alone included), else
// the whole path with ".pdf" appended. Trailing separators and "." components
// are not names; a path without a final name (empty, a root, one ending in
// "..") gets ".pdf" appended too.
[[nodiscard]] std::string ensure_pdf_extension(std::string_view path);

}  // namespace vestrim::app
