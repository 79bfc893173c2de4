#pragma once

// A PDF 1.4 file under construction, held whole in memory (ISO 32000-1 §7.5:
// header, body of indirect objects, cross-reference table, trailer).

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/section.h"
#include "pdfout/pdf_file.h"

namespace vestrim::pdfout {

// A4 in points (1/72 inch).
inline constexpr double kPageWidth = 595.28;
inline constexpr double kPageHeight = 841.89;

// Object numbers reserved by the constructor.
inline constexpr std::uint64_t kCatalogObject = 1;
inline constexpr std::uint64_t kPageTreeObject = 2;
inline constexpr std::uint64_t kReservedObjects = 14;

// Key of `used_glyphs`: (embedded font index, glyph id). Font index 0 is
// DejaVu Sans, 1 is Droid Sans Fallback.
using GlyphKey = std::pair<std::uint8_t, std::uint16_t>;

class PdfDocument {
 public:
  // A new document: objects 1 to 14 (catalog and page-tree placeholders, the
  // Helvetica and Helvetica-Bold fonts /F3 and /F4, and the slots of the two
  // embedded fonts /F9 and /F10, which read as Helvetica until a glyph of
  // theirs is drawn), no pages, no embedded files, no used glyphs.
  PdfDocument();

  PdfDocument(PdfDocument&&) = default;
  PdfDocument& operator=(PdfDocument&&) = default;
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // Appends a new object with this body and returns its number.
  std::uint64_t add_object(std::string body);

  // Appends a new object whose body is `head`, then the bytes of `data` in
  // order, then `suffix`; returns its number. The bytes are not copied: they
  // are written from where they lie, so they must outlive the file that
  // `finish_into` makes (bytes the document holds, or constant data).
  std::uint64_t add_object(std::string head, std::span<const std::span<const std::uint8_t>> data,
                           std::string_view suffix);

  // Takes `data` over without copying it and returns its bytes, which stay
  // where they are until the file made from the document is dropped.
  std::span<const std::uint8_t> hold(std::vector<std::uint8_t>&& data);

  // Appends the file as an EmbeddedFile stream and its Filespec dictionary;
  // returns the Filespec's object number. The Filespec's /F holds the name
  // reduced to printable ASCII, its /UF the whole name as a text string.
  // The caller keeps (name, number) as an EmbeddedFileRef of its section;
  // `add_section` lists it in the document's name tree. The document takes
  // the data over (moved, so that its bytes stay where they are) or holds a
  // copy of it.
  std::uint64_t embed_file(std::string_view name, std::string_view media_type, std::vector<std::uint8_t>&& data);
  std::uint64_t embed_file(std::string_view name, std::string_view media_type,
                           std::span<const std::uint8_t> data);
  std::uint64_t embed_file(std::string_view name, std::string_view media_type, std::string_view data);

  // Closes the current page: writes its content stream and page object and
  // empties both arguments. An empty content buffer makes no page and leaves
  // `page_images` alone.
  void flush_page(std::string& content, std::vector<std::uint64_t>& page_images);

  // Writes the fonts, page tree, name tree, catalog and information
  // dictionary and returns the whole file. Consumes the document.
  [[nodiscard]] std::vector<std::uint8_t> finish(std::string_view title) &&;

  // The same file as `finish` makes, built into `file` (whose buffers are
  // reused) as pieces to write in order, without copying the object bodies
  // or the embedded font files into one buffer. Consumes the document.
  void finish_into(std::string_view title, PdfFile& file) &&;

  // The body of every object: element n-1 is object n, the bytes between
  // "n 0 obj\n" and "\nendobj\n".
  std::vector<std::string> objects;
  // Page object numbers in page order.
  std::vector<std::uint64_t> pages;
  // Every embedded file a laid-out section referred to, in order.
  std::vector<lib::EmbeddedFileRef> embedded_files;
  // Every embedded-font glyph drawn, with the first character drawn with it.
  std::map<GlyphKey, char32_t> used_glyphs;
  // The ends of object bodies written from where their bytes lie (the data
  // of embedded files and pictures), in object order.
  std::vector<ObjectTail> tails;
  // The buffers the document holds for those tails; each keeps its bytes
  // where they are when it moves, and the finished file takes them over.
  std::vector<std::vector<std::uint8_t>> held;
};

// The byte of a character in WinAnsiEncoding (Windows-1252); 0x3F ("?")
// when it has none, C1 controls U+0080 to U+009F included.
std::uint8_t win_ansi_byte(char32_t c);

// The body of a PDF literal string (without parentheses) for UTF-8 text, in
// WinAnsiEncoding: "(", ")" and "\" are escaped, bytes outside 0x20-0x7E are
// written as three-digit octal escapes, characters without a WinAnsi byte
// become "?". The result holds only bytes 0x20 to 0x7E.
std::string escape_pdf_string(std::string_view text);

// The same body appended to `out`.
void append_pdf_string(std::string& out, std::string_view text);

// A PDF text string with its delimiters (ISO 32000-1 §7.9.2.2) for UTF-8
// text. Text made only of printable ASCII (U+0020 to U+007E), where
// PDFDocEncoding and WinAnsiEncoding agree, is the literal string of
// `escape_pdf_string`; any other text is a hex string of UTF-16BE after the
// byte order mark FE FF, each character as it is (U+FFFD and controls
// included), one above U+FFFF as a surrogate pair. Either form holds only
// bytes 0x20 to 0x7E.
std::string pdf_text_string(std::string_view text);

// A file name reduced to printable ASCII: each character outside U+0020 to
// U+007E becomes one "_".
std::string ascii_file_name(std::string_view name);

// "n 0 R" for each object number, joined by single blanks.
std::string object_refs(std::span<const std::uint64_t> numbers);

// "/Imn n 0 R" for each image object number, joined by single blanks.
std::string image_refs(std::span<const std::uint64_t> numbers);

// The entries of the EmbeddedFiles name tree: "(key) n 0 R" for each file,
// sorted by name bytes then Filespec number, keyed "000-name", joined by
// single blanks.
std::string name_tree_entries(std::span<const lib::EmbeddedFileRef> files);

}  // namespace vestrim::pdfout
