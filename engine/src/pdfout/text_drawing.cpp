/*
 * Turns one line of UTF-8 into PDF text-drawing operators. draw_line first normalises the line,
 * turning space-like characters into blanks and dropping zero-width ones. It calls
 * shape::shape_line only when a right-to-left character was seen. It then cuts the line into runs
 * by how each character is drawn: a literal string in the standard `font`, or four-hex-digit glyph
 * ids in one embedded font. draw_run writes each run at `x`, moves `x` on by the run's width and
 * records each embedded glyph it uses in doc.used_glyphs.
 */
#include "pdfout/text_drawing.h"

#include <iterator>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "base/utf8.h"
#include "pdfout/embedded_font.h"
#include "pdfout/font_choice.h"
#include "pdfout/pdf_document.h"
#include "shape/shape_line.h"

namespace vestrim::pdfout {
namespace {

// Western and the two Arabic-Indic digit ranges; those inside a right-to-left block are not
// counted as right-to-left.
bool is_shaping_digit(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9);
}

// Hebrew, Arabic and their presentation forms: the line needs shaping and
// reordering before it is drawn left to right.
bool is_right_to_left(char32_t c) {
  const bool rtl_block = (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFB4F) ||
                         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
  // A line whose only non-ASCII characters are these digits therefore skips shaping.
  return rtl_block && !is_shaping_digit(c);
}

// Space-like characters become blanks, zero-width ones go.
std::string normalise(std::string_view text, bool& needs_shaping) {
  std::string out;
  out.reserve(text.size());
  needs_shaping = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // ASCII is neither space-like, zero-width nor right-to-left.
    const std::size_t ascii_end = ascii_run_end(text, pos);
    out.append(text, pos, ascii_end - pos);
    pos = ascii_end;
    if (pos == text.size()) break;
    const char32_t c = next_code_point(text, pos);
    // Dropped: nothing is appended to the output for it.
    if (is_zero_width(c)) continue;
    if (is_space_like(c)) {
      out.push_back(' ');
      continue;
    }
    // A single right-to-left character anywhere in the line is enough to shape the whole line.
    needs_shaping = needs_shaping || is_right_to_left(c);
    append_utf8(out, c);
  }
  return out;
}

}  // namespace

// Runs are drawn by the hundred thousand for long bodies, so their formats
// are compiled rather than parsed on every call.
void draw_run(PdfDocument& doc, const TextRun& run, std::uint8_t font, double size, double& x,
              double y, std::string& out) {
  // An empty run writes nothing and leaves `x`, so the final draw_run in draw_line is harmless
  // after a flush.
  if (run.text.empty()) return;
  auto to = std::back_inserter(out);
  if (!run.embedded) {
    fmt::format_to(to, FMT_COMPILE("BT /F{} {} Tf {:.2f} {:.2f} Td ("), font, size, x, y);
    append_pdf_string(out, run.text);
    out.append(") Tj ET\n");
  } else {
    fmt::format_to(to, FMT_COMPILE("BT /{} {} Tf {:.2f} {:.2f} Td <"),
                   embedded_font(run.font_index).resource_name, size, x, y);
    std::size_t pos = 0;
    while (pos < run.text.size()) {
      const char32_t c = next_code_point(run.text, pos);
      const GlyphChoice choice = glyph_for_char(c);
      // try_emplace keeps the first character that was drawn with a glyph as that glyph's mapping.
      doc.used_glyphs.try_emplace(GlyphKey{choice.font_index, choice.glyph}, c);
      fmt::format_to(to, FMT_COMPILE("{:04X}"), choice.glyph);
    }
    out.append("> Tj ET\n");
  }
  // `x` moves by text_width for `font` and `size`, so the next run is placed after this one.
  x += text_width(font, run.text, size);
}

std::string draw_line(PdfDocument& doc, std::uint8_t font, std::string_view text, double size,
                      double x, double y) {
  bool needs_shaping = false;
  std::string line = normalise(text, needs_shaping);
  if (line.empty()) return {};
  if (needs_shaping) line = shape::shape_line(line);

  std::string out;
  TextRun run;
  std::size_t pos = 0;
  while (pos < line.size()) {
    // ASCII characters are all drawable and drawn with the standard font.
    if (const std::size_t ascii_end = ascii_run_end(line, pos); ascii_end != pos) {
      // ASCII ends an embedded run, but it simply extends a run already in the standard font.
      if (!run.text.empty() && run.embedded) {
        draw_run(doc, run, font, size, x, y, out);
        run.text.clear();
      }
      run.text.append(line, pos, ascii_end - pos);
      run.embedded = false;
      run.font_index = 0;
      pos = ascii_end;
      continue;
    }
    char32_t c = next_code_point(line, pos);
    const GlyphChoice choice = glyph_for_char(c);
    // Characters that cannot be drawn appear as '?', while their kind still comes from
    // glyph_for_char on the original character.
    if (!is_drawable(c)) c = U'?';
    const bool embedded = choice.kind == GlyphChoice::Kind::Embedded;
    // A new run starts when the kind changes or the embedded font does; for example, a Greek
    // letter followed by a CJK one from another embedded font gives two runs.
    if (!run.text.empty() &&
        (embedded != run.embedded || (embedded && choice.font_index != run.font_index))) {
      draw_run(doc, run, font, size, x, y, out);
      run.text.clear();
    }
    append_utf8(run.text, c);
    run.embedded = embedded;
    run.font_index = embedded ? choice.font_index : 0;
  }
  draw_run(doc, run, font, size, x, y, out);
  return out;
}

}  // namespace vestrim::pdfout
