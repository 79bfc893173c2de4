#include "pdfout/pdf_file.h"

#include <utility>

namespace vestrim::pdfout {
namespace {

constexpr std::size_t kNoBody = static_cast<std::size_t>(-1);
constexpr std::size_t kCopiedBodyMax = 512;

}  // namespace

std::vector<std::uint8_t> PdfFile::bytes() const {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(size_));
  for (const Piece piece : pieces_) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

void PdfFile::clear() {
  text_.clear();
  bodies_.clear();
  held_.clear();
  spans_.clear();
  pieces_.clear();
  size_ = 0;
}

void PdfFile::append_text(std::string_view text) {
  if (text.empty()) return;
  // Neighbouring texts make one piece.
  if (!spans_.empty() && spans_.back().constant == nullptr && spans_.back().body == kNoBody &&
      spans_.back().offset + spans_.back().length == text_.size()) {
    spans_.back().length += text.size();
  } else {
    spans_.push_back({nullptr, kNoBody, text_.size(), text.size()});
  }
  text_.append(text);
  size_ += text.size();
}

void PdfFile::append_body(std::string&& body) {
  // A short body is cheaper copied than written as a piece of its own.
  if (body.size() <= kCopiedBodyMax) {
    append_text(body);
    return;
  }
  size_ += body.size();
  spans_.push_back({nullptr, bodies_.size(), 0, body.size()});
  bodies_.push_back(std::move(body));
}

void PdfFile::append_constant(Piece data) {
  // A short range is cheaper copied than written as a piece of its own.
  if (data.size() <= kCopiedBodyMax) {
    append_text(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return;
  }
  size_ += data.size();
  spans_.push_back({data.data(), kNoBody, 0, data.size()});
}

void PdfFile::hold(std::vector<std::vector<std::uint8_t>>&& buffers) {
  if (held_.empty()) {
    held_ = std::move(buffers);
    return;
  }
  // Moving a buffer keeps its bytes where they are.
  for (std::vector<std::uint8_t>& buffer : buffers) held_.push_back(std::move(buffer));
}

void PdfFile::seal() {
  // Only now do `text_` and `bodies_` stop moving in memory.
  pieces_.clear();
  pieces_.reserve(spans_.size());
  const auto* text = reinterpret_cast<const std::uint8_t*>(text_.data());
  for (const Span& span : spans_) {
    if (span.constant != nullptr) {
      pieces_.emplace_back(span.constant, span.length);
    } else if (span.body != kNoBody) {
      pieces_.emplace_back(reinterpret_cast<const std::uint8_t*>(bodies_[span.body].data()), span.length);
    } else {
      pieces_.emplace_back(text + span.offset, span.length);
    }
  }
}

}  // namespace vestrim::pdfout
