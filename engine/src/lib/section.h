#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vestrim::lib {

enum class ImageKind : std::uint8_t {
  Jpeg = 0,  // written as a /DCTDecode image
  Png = 1,   // written as a /FlateDecode image with the PNG predictor
};

// A picture that can be placed on the page.
struct InlineImage {
  // The bytes of the image stream, as ranges of the picture's file that it
  // was probed from, not copied: they are valid as long as those bytes.
  // Jpeg: one range, the whole file, unchanged. Png: the contents of each
  // IDAT chunk in file order, which joined make one zlib stream.
  std::vector<std::span<const std::uint8_t>> data;
  std::uint32_t width = 0;   // pixels
  std::uint32_t height = 0;  // pixels
  ImageKind kind = ImageKind::Jpeg;
  // Jpeg: the frame header's component count. Png: 1 grey, 3 RGB.
  std::uint8_t components = 0;
  // Png: always 8. Not used for Jpeg.
  std::uint8_t bits = 8;

  // The length of the image stream: the ranges' lengths added up.
  std::uint64_t size() const {
    std::uint64_t total = 0;
    for (const std::span<const std::uint8_t> range : data) total += range.size();
    return total;
  }
};

// A file embedded into the PDF for one message.
struct EmbeddedFileRef {
  std::string name;            // the file name, exactly as given to embed_file
  std::uint64_t filespec = 0;  // object number of its Filespec dictionary
};

// One message made ready for the page: what the layout draws, what the
// progress line reports and what the output file is named after.
struct Section {
  // (label, value) pairs in display order; a value is never empty.
  std::vector<std::pair<std::string, std::string>> headers;
  // Body text as decoded; a new paragraph starts at every "\n".
  std::string body;
  // Where the body came from; shown only in the progress line.
  std::string body_source;
  std::vector<InlineImage> images;
  std::vector<EmbeddedFileRef> embedded_files;
  std::vector<std::string> attachment_lines;
  // Shown only in the progress line, never on the page.
  std::vector<std::string> notes;
  std::string from;
  std::string subject;
  std::string date;
  // Characters of the body and header values that cannot be drawn.
  std::uint64_t unsupported_chars = 0;
  // Part records of the parsed message (attachment records for Outlook).
  std::uint64_t parts = 0;
};

}  // namespace vestrim::lib
