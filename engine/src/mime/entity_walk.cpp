#include "mime/entity_walk.h"

#include <utility>

#include "base/text.h"
#include "mime/header_param.h"
#include "mime/limits.h"
#include "mime/transfer_encoding.h"

namespace vestrim::mime {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::string_view kNestingNote = "MIME nesting deeper than 16 levels; deeper parts not read.";
constexpr std::string_view kNoBoundaryNote = "multipart part without a boundary; body kept as text.";

std::string_view as_text(Bytes data) { return {reinterpret_cast<const char*>(data.data()), data.size()}; }

std::string_view header_or(const HeaderMap& headers, std::string_view name, std::string_view fallback) {
  const auto it = headers.find(name);
  return it == headers.end() ? fallback : std::string_view(it->second);
}

// The text before the first ';', trimmed and lower-cased.
std::string leading_token(std::string_view value) {
  return ascii_lower(trim_white_space(value.substr(0, value.find(';'))));
}

std::vector<std::uint8_t> copy_of(Bytes data) { return {data.begin(), data.end()}; }

// Offsets of the delimiter lines of a multipart body (RFC 2046 §5.1.1): every
// place, scanning forward, where the delimiter's bytes stand at the start of
// a line; after a match the scan resumes behind the delimiter. Nothing is
// required after the delimiter on its line. The occurrences come from a
// Knuth-Morris-Pratt scan, so a boundary that itself holds line breaks (it
// can, through RFC 2047 or RFC 2231 decoding) cannot make the search
// quadratic.
std::vector<std::size_t> find_delimiter_lines(std::string_view body, std::string_view delimiter) {
  std::vector<std::size_t> found;
  const std::size_t m = delimiter.size();
  if (m == 0 || m > body.size()) return found;
  if (delimiter.find('\n') == std::string_view::npos) {
    // The usual case, a delimiter without line breaks: compare at each line
    // start. A comparison stops at the latest at the line's end, so every
    // byte is looked at about once, and the line breaks are found in bulk.
    for (std::size_t start = 0; start < body.size();) {
      if (body.compare(start, m, delimiter) == 0) {
        found.push_back(start);
        start += m;
        // The scan resumes behind the delimiter: the next line start.
        const std::size_t lf = body.find('\n', start - 1);
        if (lf == std::string_view::npos) break;
        start = lf + 1;
        continue;
      }
      const std::size_t lf = body.find('\n', start);
      if (lf == std::string_view::npos) break;
      start = lf + 1;
    }
    return found;
  }
  // fail[i]: length of the longest proper border of delimiter[0..i].
  std::vector<std::size_t> fail(m, 0);
  for (std::size_t i = 1, k = 0; i < m; ++i) {
    while (k > 0 && delimiter[i] != delimiter[k]) k = fail[k - 1];
    if (delimiter[i] == delimiter[k]) ++k;
    fail[i] = k;
  }
  std::size_t resume = 0;
  for (std::size_t i = 0, k = 0; i < body.size(); ++i) {
    while (k > 0 && body[i] != delimiter[k]) k = fail[k - 1];
    if (body[i] == delimiter[k]) ++k;
    if (k == m) {
      const std::size_t start = i + 1 - m;
      if (start >= resume && (start == 0 || body[start - 1] == '\n')) {
        found.push_back(start);
        resume = i + 1;
      }
      k = fail[k - 1];
    }
  }
  return found;
}

void walk_multipart(std::string_view content_type, Bytes body, std::vector<MimePart>& parts,
                    std::vector<std::string>& notes, unsigned depth) {
  if (depth >= kMaxMultipartDepth) {
    notes.emplace_back(kNestingNote);
    return;
  }
  const std::optional<std::string> boundary = header_param(content_type, "boundary");
  if (!boundary) {
    notes.emplace_back(kNoBoundaryNote);
    parts.push_back(MimePart{"text/plain", copy_of(body), {}, {}, {}, {}});
    return;
  }
  const std::string delimiter = "--" + *boundary;
  const std::string_view text = as_text(body);
  const std::vector<std::size_t> lines = find_delimiter_lines(text, delimiter);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::size_t start = lines[k] + delimiter.size();
    std::string_view piece;
    if (k + 1 < lines.size()) {
      piece = text.substr(start, lines[k + 1] - start);
    } else {
      piece = text.substr(start);
      // The close delimiter ends the body; the epilogue after it is not read.
      if (piece.starts_with("--")) break;
    }
    const std::size_t first = piece.find_first_not_of("\r\n");
    piece.remove_prefix(first == std::string_view::npos ? piece.size() : first);
    const HeaderBlock block = parse_headers(Bytes(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
    std::optional<std::string> content_id;
    if (const auto it = block.headers.find("content-id"); it != block.headers.end()) {
      content_id = std::string(trim_bytes(it->second, "<>"));
    }
    walk_entity(header_or(block.headers, "content-type", "text/plain"),
                header_or(block.headers, "content-transfer-encoding", ""),
                header_or(block.headers, "content-disposition", ""), std::move(content_id), block.body, parts, notes,
                depth + 1);
  }
}

void append_leaf(std::string media_type, std::string_view content_type, std::string_view transfer_encoding,
                 std::string_view disposition, std::optional<std::string> content_id, Bytes body,
                 std::vector<MimePart>& parts) {
  MimePart part;
  part.content_type = std::move(media_type);
  const std::string encoding = ascii_lower(trim_white_space(transfer_encoding));
  if (encoding == "quoted-printable") {
    part.data = decode_quoted_printable(body);
  } else if (encoding == "base64") {
    part.data = decode_base64(body);
  } else {
    // 7bit, 8bit, binary and unknown encodings: the body as it stands, without
    // the line breaks at its end.
    std::size_t end = body.size();
    while (end > 0 && (body[end - 1] == '\r' || body[end - 1] == '\n')) --end;
    part.data = copy_of(body.first(end));
  }
  part.charset = header_param(content_type, "charset");
  if (part.charset) *part.charset = ascii_lower(*part.charset);
  part.file_name = header_param(disposition, "filename");
  if (!part.file_name) part.file_name = header_param(content_type, "name");
  part.content_id = std::move(content_id);
  std::string type = leading_token(disposition);
  if (!type.empty()) part.disposition = std::move(type);
  parts.push_back(std::move(part));
}

}  // namespace

void walk_entity(std::string_view content_type, std::string_view transfer_encoding, std::string_view disposition,
                 std::optional<std::string> content_id, Bytes body, std::vector<MimePart>& parts,
                 std::vector<std::string>& notes, unsigned depth) {
  std::string media_type = leading_token(content_type);
  if (media_type.starts_with("multipart/")) {
    walk_multipart(content_type, body, parts, notes, depth);
  } else if (media_type == "message/rfc822") {
    // The attached message is kept whole, as a file, and not read here.
    parts.push_back(MimePart{"message/rfc822", copy_of(body), {}, "attached-message.eml", {}, "attachment"});
  } else {
    append_leaf(std::move(media_type), content_type, transfer_encoding, disposition, std::move(content_id), body,
                parts);
  }
}

MimeMessage parse_message(std::span<const std::uint8_t> message) {
  MimeMessage result;
  HeaderBlock block = parse_headers(message);
  walk_entity(header_or(block.headers, "content-type", "text/plain"),
              header_or(block.headers, "content-transfer-encoding", ""),
              header_or(block.headers, "content-disposition", ""), std::nullopt, block.body, result.parts,
              result.notes, 0);
  result.headers = std::move(block.headers);
  return result;
}

}  // namespace vestrim::mime
