/*
 * Turns one section into PDF page content: bold-labelled header lines, a grey rule, wrapped body
 * paragraphs and the attachment list, then the section's pictures. section_lines makes LayoutLine
 * records one at a time and passes each to a callback in add_section. That callback draws the line
 * at the next baseline and calls flush_page when the line would cross the bottom margin. Picture
 * objects are added before any text and placed after the last line, scaled to fit. wrap_text does
 * all line breaking with running sums of Helvetica font units.
 */
#include "pdfout/layout.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "base/text.h"
#include "base/utf8.h"
#include "pdfout/font_choice.h"
#include "pdfout/pdf_document.h"
#include "pdfout/text_drawing.h"

namespace vestrim::pdfout {
namespace {

// Page geometry in points.
constexpr double kMargin = 48.0;
constexpr double kTextWidth = 499.28;     // kPageWidth - 2 × kMargin
constexpr double kTopBaseline = 793.89;   // kPageHeight - kMargin, above the first line
constexpr double kLineAdvance = 13.0;
constexpr double kFontSize = 10.0;
constexpr double kRuleRight = 547.28;     // kMargin + kTextWidth
constexpr double kRuleRise = 4.0;
constexpr double kMaxPictureHeight = 745.89;  // kTopBaseline - kMargin
constexpr double kPictureGap = 13.0;
// A pixel counts as 1/96 inch.
constexpr double kPointsPerPixel = 72.0 / 96.0;

// A label line holds the bold label, this byte, then the value; add_section splits at the byte and
// draws nothing for it.
constexpr std::string_view kLabelMarkerText = "\x01";
constexpr std::string_view kRuleMarkerText = "\x02";

// wrap_text measures in Helvetica at size 10 whatever the line's font.
double wrap_width(std::uint64_t units) {
  return kFontSize * static_cast<double>(units) / 1000.0;
}

std::uint64_t wrap_units(std::string_view text) { return text_units(kHelvetica, text); }

// True when text holds at least two characters.
bool has_two_chars(std::string_view text) {
  std::size_t pos = 0;
  if (pos >= text.size()) return false;
  // Decoding the first code point moves pos past it; any byte left means a second character.
  next_code_point(text, pos);
  return pos < text.size();
}

template <class Emit>
void add_wrapped(Emit& emit, std::uint8_t font, std::string_view text, double max_width) {
  for (std::string& piece : wrap_text(text, max_width)) {
    emit(LayoutLine{kFontSize, font, std::move(piece)});
  }
}

// Makes the section's lines in order and hands each to `emit` as it is made,
// so that a body of millions of short lines is never held as a list.
template <class Emit>
void section_lines(std::span<const std::pair<std::string, std::string>> headers,
                   std::string_view body, std::span<const std::string> attachment_lines,
                   Emit&& emit) {
  // Continuation lines of a header value are indented with regular blanks approximating the bold
  // label's width, at least one; e.g. a 30-point label over 2.78-point blanks gives round(10.79) =
  // 11 blanks.
  const double blank = text_width(kHelvetica, " ", kFontSize);
  for (const auto& [label, value] : headers) {
    const std::string label_text = fmt::format("{}: ", label);
    const double label_width = text_width(kHelveticaBold, label_text, kFontSize);
    std::vector<std::string> wrapped = wrap_text(value, kTextWidth - label_width);
    const auto indent = static_cast<std::size_t>(std::max(1.0, std::round(label_width / blank)));
    const std::string padding(indent, ' ');
    for (std::size_t i = 0; i < wrapped.size(); ++i) {
      if (i == 0) {
        emit(LayoutLine{kFontSize, kHelveticaBold,
                        fmt::format("{}{}{}", label_text, kLabelMarkerText, wrapped[i])});
      } else {
        emit(LayoutLine{kFontSize, kHelvetica, padding + wrapped[i]});
      }
    }
  }
  emit(LayoutLine{kFontSize, kHelvetica, std::string(kRuleMarkerText)});

  // Each line feed ends a paragraph and the text after the last one is a paragraph too, so n line
  // feeds give n + 1 lines and an empty body still emits one blank line.
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(body.find('\n', start), body.size());
    const std::string_view paragraph = body.substr(start, end - start);
    if (trim_white_space(paragraph).empty()) {
      emit(LayoutLine{kFontSize, kHelvetica, {}});
    } else {
      add_wrapped(emit, kHelvetica, paragraph, kTextWidth);
    }
    if (end == body.size()) break;
    start = end + 1;
  }

  if (!attachment_lines.empty()) {
    emit(LayoutLine{kFontSize, kHelvetica, {}});
    emit(LayoutLine{kFontSize, kHelveticaBold,
                    fmt::format("Attachments ({}) — embedded in this PDF (open the attachments "
                                "panel):",
                                attachment_lines.size())});
    for (const std::string& attachment : attachment_lines) {
      add_wrapped(emit, kHelvetica, fmt::format("• {}", attachment), kTextWidth);
    }
  }
}

struct PlacedPicture {
  std::uint64_t object = 0;
  double width = 0;   // points
  double height = 0;  // points
};

// JPEG data keeps DCTDecode at 8 bits, its component count picking CMYK, grey or RGB; any other
// kind is Flate data whose bit depth comes from the image.
PlacedPicture add_picture_object(PdfDocument& doc, const lib::InlineImage& image) {
  std::string colour_space;
  std::string filter;
  std::string decode_parms;
  unsigned bits = 8;
  if (image.kind == lib::ImageKind::Jpeg) {
    colour_space = image.components == 4   ? "/DeviceCMYK"
                   : image.components == 1 ? "/DeviceGray"
                                           : "/DeviceRGB";
    filter = "/DCTDecode";
  } else {
    colour_space = image.components == 1 ? "/DeviceGray" : "/DeviceRGB";
    bits = image.bits;
    filter = "/FlateDecode";
    // The zlib data still carries the PNG row filters (ISO 32000-1 §7.4.4.4).
    decode_parms = fmt::format(
        " /DecodeParms << /Predictor 15 /Colors {} /BitsPerComponent {} /Columns {} >>",
        image.components, image.bits, image.width);
  }
  std::string body = fmt::format(
      "<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace {} /BitsPerComponent {} "
      "/Filter {}{} /Length {} >>\nstream\n",
      image.width, image.height, colour_space, bits, filter, decode_parms, image.size());
  // The picture's bytes are written from where they lie, in the file the
  // document holds.
  const std::uint64_t object = doc.add_object(std::move(body), image.data, "\nendstream");
  // Pixels become points at 0.75 each, so an image 800 pixels wide is 600 points.
  return {object, image.width * kPointsPerPixel, image.height * kPointsPerPixel};
}

}  // namespace

std::vector<std::string> wrap_text(std::string_view text, double max_width) {
  std::vector<std::string> lines;
  // The current line is current[current_start...]; its width is kept as a
  // running sum of font units so that no line is measured twice.
  std::string current;
  std::size_t current_start = 0;
  std::uint64_t current_units = 0;
  const std::uint64_t blank_units = char_width_units(kHelvetica, U' ');

  std::size_t word_start = 0;
  while (true) {
    // Splitting at every single blank makes consecutive blanks into empty zero-width words that
    // are joined back with their blanks, so runs of blanks survive inside a line.
    const std::size_t word_end = std::min(text.find(' ', word_start), text.size());
    const std::string_view word = text.substr(word_start, word_end - word_start);
    const std::uint64_t word_units = wrap_units(word);

    if (current.size() == current_start) {
      current.assign(word);
      current_start = 0;
      current_units = word_units;
    } else if (wrap_width(current_units + blank_units + word_units) <= max_width) {
      current.push_back(' ');
      current.append(word);
      current_units += blank_units + word_units;
    } else {
      lines.emplace_back(current, current_start);
      current.assign(word);
      current_start = 0;
      current_units = word_units;
    }

    // Cut an over-long line after its longest prefix that fits, at least one
    // character long.
    while (wrap_width(current_units) > max_width &&
           has_two_chars(std::string_view(current).substr(current_start))) {
      const std::string_view rest = std::string_view(current).substr(current_start);
      std::size_t pos = 0;
      std::size_t cut = 0;
      std::uint64_t cut_units = 0;
      double sum = 0;
      // Example with max_width 20: each W is 944 units, 9.44 points; two sum to 18.88, a third
      // would make 28.32, so "WW" is emitted and "W" remains current.
      while (pos < rest.size()) {
        std::size_t next = pos;
        const std::uint32_t units = char_width_units(kHelvetica, next_code_point(rest, next));
        const double width = wrap_width(units);
        // The first character is always taken, so each pass shortens the line and the loop ends.
        if (pos != 0 && !(sum + width <= max_width)) break;
        sum += width;
        cut_units += units;
        pos = next;
        cut = next;
      }
      lines.emplace_back(rest.substr(0, cut));
      current_start += cut;
      // Subtracting the cut's units keeps the running sum equal to the width of what remains
      // without measuring it again.
      current_units -= cut_units;
    }

    if (word_end == text.size()) break;
    word_start = word_end + 1;
  }
  // An empty remainder is kept only as the sole line, which is how an empty text gives one empty
  // line; one left when a trailing blank did not fit is dropped.
  if (!(current.size() == current_start && !lines.empty())) {
    lines.emplace_back(current, current_start);
  }
  return lines;
}

void add_section(PdfDocument& doc, std::span<const std::pair<std::string, std::string>> headers,
                 std::string_view body, std::span<const lib::InlineImage> images,
                 std::span<const lib::EmbeddedFileRef> embedded_files,
                 std::span<const std::string> attachment_lines) {
  // The picture objects come before any page of the section.
  std::vector<PlacedPicture> pictures;
  pictures.reserve(images.size());
  for (const lib::InlineImage& image : images) pictures.push_back(add_picture_object(doc, image));

  std::string content;
  std::vector<std::uint64_t> page_images;
  double y = kTopBaseline;
  section_lines(headers, body, attachment_lines, [&](const LayoutLine& line) {
    // From 793.89 with a 13-point advance, 57 lines fit: the 57th baseline is 52.89, and a 58th at
    // 39.89 would be below 48, so the page is flushed first.
    if (kMargin > y - kLineAdvance) {
      doc.flush_page(content, page_images);
      y = kTopBaseline;
    }
    y = y - kLineAdvance;
    if (line.text == kRuleMarkerText) {
      fmt::format_to(std::back_inserter(content), "0.6 G 0.5 w {:.2f} {:.2f} m {:.2f} {:.2f} l S\n",
                     kMargin, y + kRuleRise, kRuleRight, y + kRuleRise);
    } else if (const std::size_t marker = line.text.find(kLabelMarkerText);
               marker != std::string::npos) {
      const std::string_view text = line.text;
      const std::string_view label = text.substr(0, marker);
      content.append(draw_line(doc, kHelveticaBold, label, line.size, kMargin, y));
      // The value starts where the bold label ends, one byte after the marker.
      const double x = kMargin + text_width(kHelveticaBold, label, line.size);
      content.append(draw_line(doc, kHelvetica, text.substr(marker + 1), line.size, x, y));
    } else if (!line.text.empty()) {
      content.append(draw_line(doc, line.font, line.text, line.size, kMargin, y));
    }
  });

  for (const PlacedPicture& picture : pictures) {
    // Pictures shrink to fit the text width and usable height but are never enlarged; e.g. 750 ×
    // 375 points scales by 499.28 / 750 ≈ 0.666 to 499.28 × 249.64.
    const double scale =
        std::min({kTextWidth / picture.width, kMaxPictureHeight / picture.height, 1.0});
    const double width = picture.width * scale;
    const double height = picture.height * scale;
    if (kMargin > y - height - kPictureGap) {
      doc.flush_page(content, page_images);
      y = kTopBaseline;
    }
    y = y - height - kPictureGap;
    // The cm matrix scales the unit image square to the picture's size with its lower-left corner
    // at (margin, y); the resource name uses the object number, which page_images hands to
    // flush_page.
    fmt::format_to(std::back_inserter(content), "q {:.2f} 0 0 {:.2f} {:.2f} {:.2f} cm /Im{} Do Q\n",
                   width, height, kMargin, y, picture.object);
    page_images.push_back(picture.object);
  }

  doc.flush_page(content, page_images);
  doc.embedded_files.insert(doc.embedded_files.end(), embedded_files.begin(), embedded_files.end());
}

}  // namespace vestrim::pdfout
