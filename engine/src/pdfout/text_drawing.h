#pragma once

// Turns one laid-out line into PDF text objects (ISO 32000-1 §9.4), one
// BT/ET object per run of characters that share a font.

#include <cstdint>
#include <string>
#include <string_view>

namespace vestrim::pdfout {

class PdfDocument;

// Characters drawn together in one text object.
struct TextRun {
  std::string text;             // UTF-8, undrawable characters already "?"
  bool embedded = false;        // drawn with an embedded font
  std::uint8_t font_index = 0;  // that font; meaningful only when embedded
};

// The content operators for a line of UTF-8 text in standard font `font`
// (3 or 4) at `size`, starting at x on baseline y. Right-to-left lines are
// shaped and put into visual order first. Records the embedded glyphs used
// in `doc.used_glyphs`. An empty result draws nothing.
std::string draw_line(PdfDocument& doc, std::uint8_t font, std::string_view text, double size,
                      double x, double y);

// Appends one run as one text object to `out` and moves x to its end.
void draw_run(PdfDocument& doc, const TextRun& run, std::uint8_t font, double size, double& x,
              double y, std::string& out);

}  // namespace vestrim::pdfout
