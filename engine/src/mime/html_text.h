#pragma once

#include <string>
#include <string_view>

namespace vestrim::mime {

// Turns an HTML body (UTF-8 text) into plain text lines joined by "\n": tags
// removed, block tags as line breaks, table cells as spaces, style and script
// content dropped, character references read (every named one of HTML that
// ends in ';', "&nbsp;" as a plain space; numbers 128 to 159 as HTML reads
// them, by Windows-1252), white space collapsed within each line, runs of
// blank lines made one.
// A single scan, not an HTML parser. Never fails.
std::string html_to_text(std::string_view html);

}  // namespace vestrim::mime
