#pragma once

// A finished PDF file held as the byte ranges to write one after another,
// so that nothing is copied to assemble it: the object bodies the document
// built, the short texts between them (object headers, cross-reference
// table, trailer) and, referred to where they lie, constant data of the
// program such as the embedded font files and the buffers the file holds
// (the data of embedded files and pictures, taken over from the document).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vestrim::pdfout {

// Bytes at the end of an object's body that are written from where they lie
// instead of being copied into it: the body is the object's text, then each
// tail of that object in order, its `data` and then its `suffix`.
struct ObjectTail {
  std::uint64_t object;
  std::span<const std::uint8_t> data;
  std::string_view suffix;
};

class PdfFile {
 public:
  using Piece = std::span<const std::uint8_t>;

  // The ranges in file order; valid while the file is neither changed nor
  // destroyed. Empty ranges may occur.
  [[nodiscard]] std::span<const Piece> pieces() const { return pieces_; }
  // The file's length in bytes: the sum of the pieces.
  [[nodiscard]] std::uint64_t size() const { return size_; }
  // The whole file in one buffer.
  [[nodiscard]] std::vector<std::uint8_t> bytes() const;

  // Drops the file's contents and the buffers it holds, but keeps the
  // capacity of its own text, so that the next file built into it allocates
  // less.
  void clear();

  // Building, in file order: bytes copied into the file's own text, a body
  // the file takes over, bytes that outlive the file (constant data, or a
  // buffer it holds).
  void append_text(std::string_view text);
  void append_body(std::string&& body);
  void append_constant(Piece data);
  // Takes over buffers whose bytes appended pieces refer to; they live as
  // long as the file's contents.
  void hold(std::vector<std::vector<std::uint8_t>>&& buffers);
  // Ends the building and makes `pieces` valid.
  void seal();

 private:
  // A range of `text_` (when `constant` is null) or of constant data; `body`
  // indexes `bodies_` when it is not npos.
  struct Span {
    const std::uint8_t* constant;
    std::size_t body;
    std::size_t offset;
    std::size_t length;
  };

  std::string text_;
  std::vector<std::string> bodies_;
  std::vector<std::vector<std::uint8_t>> held_;
  std::vector<Span> spans_;
  std::vector<Piece> pieces_;
  std::uint64_t size_ = 0;
};

}  // namespace vestrim::pdfout
