#include "pdfout/pdf_document.h"

#include <algorithm>
#include <array>
#include <iterator>

#include <fmt/format.h>

#include "base/utf8.h"
#include "pdfout/embedded_font.h"

namespace vestrim::pdfout {
namespace {

constexpr std::string_view kHelveticaDict =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
constexpr std::string_view kHelveticaBoldDict =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>";
constexpr std::string_view kProducer = "Brindlewick Trading Ltd - email to PDF spike";

// "%PDF-1.4", then a comment of four bytes above 0x7F so that transfer
// programs treat the file as binary (ISO 32000-1 §7.5.2).
constexpr std::uint8_t kHeader[] = {0x25, 0x50, 0x44, 0x46, 0x2D, 0x31, 0x2E, 0x34,
                                    0x0A, 0x25, 0xE2, 0xE3, 0xCF, 0xD3, 0x0A};

// Windows-1252 bytes 0x80 to 0x9F; 0 marks the five bytes without a character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The same bytes looked up by character. The characters fall in two short
// ranges, so each range is a table indexed by the character (0 where the
// character has no byte); a character outside both ranges fails to compile.
struct Cp1252ByChar {
  static constexpr char32_t kLowFirst = 0x0152;
  static constexpr char32_t kLowLast = 0x02DC;
  static constexpr char32_t kHighFirst = 0x2013;
  static constexpr char32_t kHighLast = 0x2122;
  std::array<std::uint8_t, kLowLast - kLowFirst + 1> low{};
  std::array<std::uint8_t, kHighLast - kHighFirst + 1> high{};
};

constexpr Cp1252ByChar kCp1252ByChar = [] {
  Cp1252ByChar table;
  for (std::size_t i = 0; i < std::size(kCp1252High); ++i) {
    const char32_t c = kCp1252High[i];
    const auto b = static_cast<std::uint8_t>(0x80 + i);
    if (c == 0) continue;
    if (c >= Cp1252ByChar::kLowFirst && c <= Cp1252ByChar::kLowLast) {
      table.low[c - Cp1252ByChar::kLowFirst] = b;
    } else if (c >= Cp1252ByChar::kHighFirst && c <= Cp1252ByChar::kHighLast) {
      table.high[c - Cp1252ByChar::kHighFirst] = b;
    } else {
      throw "a Windows-1252 character outside the look-up ranges";
    }
  }
  return table;
}();

// A name object's characters (ISO 32000-1 §7.3.5): regular characters are
// written as they are, every other byte as #XX.
bool is_regular_name_byte(unsigned char b) {
  if (b < 0x21 || b > 0x7E) return false;
  switch (b) {
    case '(': case ')': case '<': case '>': case '[': case ']':
    case '{': case '}': case '/': case '%': case '#':
      return false;
    default:
      return true;
  }
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Printable ASCII that stands in a literal string as it is.
bool is_plain_string_byte(std::uint8_t b) { return b >= 0x20 && b < 0x7F && b != '(' && b != ')' && b != '\\'; }

// The media type as a name: "application/pdf" is written application#2Fpdf.
// A name may not hold a NUL byte, not even as #00 (ISO 32000-1 §7.3.5), so
// NUL bytes are dropped.
std::string subtype_name(std::string_view media_type) {
  std::string out;
  out.reserve(media_type.size() + 2);
  for (char ch : media_type) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0) continue;
    if (is_regular_name_byte(b)) {
      out.push_back(ch);
    } else {
      fmt::format_to(std::back_inserter(out), "#{:02X}", b);
    }
  }
  return out;
}

}  // namespace

std::uint8_t win_ansi_byte(char32_t c) {
  if (c <= 0x7F || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
  std::uint8_t b = 0;
  if (c >= Cp1252ByChar::kLowFirst && c <= Cp1252ByChar::kLowLast) {
    b = kCp1252ByChar.low[c - Cp1252ByChar::kLowFirst];
  } else if (c >= Cp1252ByChar::kHighFirst && c <= Cp1252ByChar::kHighLast) {
    b = kCp1252ByChar.high[c - Cp1252ByChar::kHighFirst];
  }
  return b != 0 ? b : 0x3F;
}

std::string escape_pdf_string(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_pdf_string(out, text);
  return out;
}

void append_pdf_string(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Runs of plain characters are copied whole.
    std::size_t plain_end = pos;
    while (plain_end < text.size() && is_plain_string_byte(static_cast<std::uint8_t>(text[plain_end]))) ++plain_end;
    out.append(text, pos, plain_end - pos);
    pos = plain_end;
    if (pos == text.size()) break;
    // An ASCII character is its own WinAnsi byte.
    const auto first = static_cast<std::uint8_t>(text[pos]);
    const std::uint8_t b = first < 0x80 ? first : win_ansi_byte(next_code_point(text, pos));
    if (first < 0x80) ++pos;
    if (b == '(' || b == ')' || b == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(b));
    } else if (b < 0x20 || b >= 0x7F) {
      // Three octal digits, "\351" for E9.
      const char escape[4] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                              static_cast<char>('0' + (b & 7))};
      out.append(escape, 4);
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
}

std::string pdf_text_string(std::string_view text) {
  const bool printable_ascii = std::all_of(text.begin(), text.end(), [](char ch) {
    const auto b = static_cast<std::uint8_t>(ch);
    return b >= 0x20 && b <= 0x7E;
  });
  std::string out;
  if (printable_ascii) {
    out.reserve(text.size() + 2);
    out.push_back('(');
    append_pdf_string(out, text);
    out.push_back(')');
    return out;
  }
  // A hex string (ISO 32000-1 §7.3.4.3) keeps the file 7-bit and reads as
  // the code units themselves: "<FEFF20AC>" for "€".
  const auto append_unit = [&out](char32_t unit) {
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHexDigits[(unit >> shift) & 0xF]);
  };
  out.reserve(4 * text.size() + 6);
  out.append("<FEFF");
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_code_point(text, pos);
    if (c > 0xFFFF) {
      append_unit(0xD800 + ((c - 0x10000) >> 10));
      append_unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      append_unit(c);
    }
  }
  out.push_back('>');
  return out;
}

std::string ascii_file_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t pos = 0;
  while (pos < name.size()) {
    const char32_t c = next_code_point(name, pos);
    out.push_back(c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '_');
  }
  return out;
}

std::string object_refs(std::span<const std::uint64_t> numbers) {
  std::string out;
  for (std::uint64_t n : numbers) {
    if (!out.empty()) out.push_back(' ');
    fmt::format_to(std::back_inserter(out), "{} 0 R", n);
  }
  return out;
}

std::string image_refs(std::span<const std::uint64_t> numbers) {
  std::string out;
  for (std::uint64_t n : numbers) {
    if (!out.empty()) out.push_back(' ');
    fmt::format_to(std::back_inserter(out), "/Im{0} {0} 0 R", n);
  }
  return out;
}

std::string name_tree_entries(std::span<const lib::EmbeddedFileRef> files) {
  std::vector<const lib::EmbeddedFileRef*> sorted;
  sorted.reserve(files.size());
  for (const auto& file : files) sorted.push_back(&file);
  // Byte-wise comparison of the UTF-8 names: a prefix sorts first.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
    const int order = std::string_view(a->name).compare(b->name);
    if (order != 0) return order < 0;
    return a->filespec < b->filespec;
  });
  std::string out;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i != 0) out.push_back(' ');
    const std::string key = fmt::format("{:03}-{}", i, sorted[i]->name);
    fmt::format_to(std::back_inserter(out), "({}) {} 0 R", escape_pdf_string(key),
                   sorted[i]->filespec);
  }
  return out;
}

PdfDocument::PdfDocument() {
  objects.reserve(64);
  objects.emplace_back();                    // 1 catalog
  objects.emplace_back();                    // 2 page tree
  objects.emplace_back(kHelveticaDict);      // 3 /F3
  objects.emplace_back(kHelveticaBoldDict);  // 4 /F4
  for (int font = 0; font < 2; ++font) {
    for (int i = 0; i < 4; ++i) objects.emplace_back("null");  // 5-8, 10-13
    objects.emplace_back(kHelveticaDict);                      // 9 /F9, 14 /F10
  }
}

std::uint64_t PdfDocument::add_object(std::string body) {
  objects.push_back(std::move(body));
  return objects.size();
}

std::uint64_t PdfDocument::add_object(std::string head, std::span<const std::span<const std::uint8_t>> data,
                                      std::string_view suffix) {
  const std::uint64_t object = add_object(std::move(head));
  for (const std::span<const std::uint8_t> piece : data) {
    if (!piece.empty()) tails.push_back({object, piece, {}});
  }
  if (tails.empty() || tails.back().object != object) {
    tails.push_back({object, {}, suffix});
  } else {
    tails.back().suffix = suffix;
  }
  return object;
}

std::span<const std::uint8_t> PdfDocument::hold(std::vector<std::uint8_t>&& data) {
  held.push_back(std::move(data));
  return held.back();
}

std::uint64_t PdfDocument::embed_file(std::string_view name, std::string_view media_type,
                                      std::span<const std::uint8_t> data) {
  return embed_file(name, media_type, std::vector<std::uint8_t>(data.begin(), data.end()));
}

std::uint64_t PdfDocument::embed_file(std::string_view name, std::string_view media_type,
                                      std::string_view data) {
  return embed_file(name, media_type, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

std::uint64_t PdfDocument::embed_file(std::string_view name, std::string_view media_type,
                                      std::vector<std::uint8_t>&& data) {
  const std::span<const std::uint8_t> bytes = hold(std::move(data));
  const std::uint64_t stream_object = add_object(
      fmt::format("<< /Type /EmbeddedFile /Subtype /{} /Length {} /Params << /Size {} >> >>\nstream\n",
                  subtype_name(media_type), bytes.size(), bytes.size()),
      std::span(&bytes, 1), "\nendstream");

  // /F is a file specification string, bytes that each system reads its own
  // way, so it keeps to printable ASCII; /UF is the text string a viewer
  // lists and saves the file under (ISO 32000-1 §7.11.3).
  return add_object(fmt::format("<< /Type /Filespec /F ({}) /UF {} /EF << /F {} 0 R >> >>",
                                escape_pdf_string(ascii_file_name(name)), pdf_text_string(name),
                                stream_object));
}

void PdfDocument::flush_page(std::string& content, std::vector<std::uint64_t>& page_images) {
  if (content.empty()) return;
  std::string stream = fmt::format("<< /Length {} >>\nstream\n", content.size());
  stream.reserve(stream.size() + content.size() + 10);
  stream.append(content);
  stream.append("\nendstream");
  content.clear();
  const std::uint64_t contents = add_object(std::move(stream));

  std::string xobjects;
  if (!page_images.empty()) xobjects = fmt::format(" /XObject << {} >>", image_refs(page_images));
  const std::uint64_t page = add_object(fmt::format(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {:.2f} {:.2f}] /Resources << /Font << /F3 3 "
      "0 R /F4 4 0 R /F9 9 0 R /F10 14 0 R >>{} >> /Contents {} 0 R >>",
      kPageWidth, kPageHeight, xobjects, contents));
  pages.push_back(page);
  page_images.clear();
}

std::vector<std::uint8_t> PdfDocument::finish(std::string_view title) && {
  PdfFile file;
  std::move(*this).finish_into(title, file);
  return file.bytes();
}

void PdfDocument::finish_into(std::string_view title, PdfFile& file) && {
  // The font files' tails (objects 5 and 10) come before every other.
  std::vector<ObjectTail> all_tails = write_embedded_fonts(*this);
  all_tails.insert(all_tails.end(), tails.begin(), tails.end());

  objects[kPageTreeObject - 1] =
      fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", object_refs(pages), pages.size());

  std::string catalog_names;
  if (!embedded_files.empty()) {
    const std::uint64_t tree =
        add_object(fmt::format("<< /Names [{}] >>", name_tree_entries(embedded_files)));
    catalog_names =
        fmt::format(" /Names << /EmbeddedFiles {} 0 R >> /PageMode /UseAttachments", tree);
  }
  const std::uint64_t info = add_object(
      fmt::format("<< /Title {} /Producer ({}) >>", pdf_text_string(title), kProducer));
  objects[kCatalogObject - 1] = fmt::format("<< /Type /Catalog /Pages 2 0 R{} >>", catalog_names);

  // Each object's offset is the file's size as it starts. The bodies move
  // into the file as they are; a font file, an embedded file's data and a
  // picture are referred to where they lie.
  file.clear();
  file.hold(std::move(held));
  file.append_text(std::string_view(reinterpret_cast<const char*>(kHeader), sizeof(kHeader)));
  std::vector<std::uint64_t> offsets;
  offsets.reserve(objects.size());
  fmt::memory_buffer line;
  auto tail = all_tails.begin();
  for (std::size_t n = 1; n <= objects.size(); ++n) {
    offsets.push_back(file.size());
    line.clear();
    fmt::format_to(std::back_inserter(line), "{} 0 obj\n", n);
    file.append_text(std::string_view(line.data(), line.size()));
    file.append_body(std::move(objects[n - 1]));
    for (; tail != all_tails.end() && tail->object == n; ++tail) {
      file.append_constant(tail->data);
      file.append_text(tail->suffix);
    }
    file.append_text("\nendobj\n");
  }

  const std::uint64_t xref = file.size();
  line.clear();
  fmt::format_to(std::back_inserter(line), "xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
  for (std::uint64_t offset : offsets) fmt::format_to(std::back_inserter(line), "{:010} 00000 n \n", offset);
  fmt::format_to(std::back_inserter(line),
                 "trailer\n<< /Size {} /Root 1 0 R /Info {} 0 R >>\nstartxref\n{}\n%%EOF\n",
                 objects.size() + 1, info, xref);
  file.append_text(std::string_view(line.data(), line.size()));
  file.seal();

  objects.clear();
  pages.clear();
  embedded_files.clear();
  used_glyphs.clear();
  tails.clear();
  held.clear();
}

}  // namespace vestrim::pdfout
