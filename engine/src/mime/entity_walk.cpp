#include "mime/entity_walk.h"

#include <utility>

#include <fmt/format.h>

#include "base/text.h"
#include "mime/header_param.h"
#include "mime/limits.h"
#include "mime/transfer_encoding.h"

namespace vestrim::mime {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::string_view kNestingNote = "MIME nesting deeper than 16 levels; deeper parts not read.";
constexpr std::string_view kNoBoundaryNote = "multipart part without a boundary; body kept as text.";
constexpr std::string_view kNoDelimiterNote = "multipart body without its boundary lines; body kept as text.";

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

// Appends `part` unless the message already holds the most parts it may;
// the first refusal notes it and stops the walk.
void add_part(MimePart part, WalkState& state) {
  if (state.full) return;
  if (state.parts.size() >= kMaxMimeParts) {
    state.notes.push_back(fmt::format("more than {} MIME parts; the rest not read.", kMaxMimeParts));
    state.full = true;
    return;
  }
  state.parts.push_back(std::move(part));
}

// A multipart body that cannot be cut into parts is kept whole as text.
void add_raw_body(Bytes body, EntityPlace place, std::string_view note, WalkState& state) {
  state.notes.emplace_back(note);
  MimePart part{"text/plain", copy_of(body), {}, {}, {}, {}};
  part.in_alternative = place.in_alternative;
  add_part(std::move(part), state);
}

// The rest of a delimiter line, up to and with its line break: transport
// padding, the "--" of a close delimiter, or anything else written there
// belongs to the delimiter line, not to the part. The part begins on the
// next line, so a part without headers (RFC 2046 §5.1.1) keeps the blank
// line that ends its empty header block.
std::string_view skip_rest_of_delimiter_line(std::string_view piece) {
  const std::size_t lf = piece.find('\n');
  return lf == std::string_view::npos ? std::string_view() : piece.substr(lf + 1);
}

// Whether a multipart's lines end in CR LF, as its first delimiter line
// shows, or in a lone LF, as in a file stored with Unix line ends.
bool lines_end_in_crlf(std::string_view body, std::size_t after_first_delimiter) {
  const std::size_t lf = body.find('\n', after_first_delimiter);
  return lf == std::string_view::npos || (lf > after_first_delimiter && body[lf - 1] == '\r');
}

// The line break in front of a delimiter line belongs to the delimiter
// (RFC 2046 §5.1.1): a piece that the next delimiter line ends gives up that
// one line break, and nothing more, so every part keeps its own bytes. In a
// body of LF lines a CR before that LF is the part's.
std::string_view drop_break_before_delimiter(std::string_view piece, bool crlf) {
  if (crlf && piece.ends_with("\r\n")) piece.remove_suffix(2);
  else if (piece.ends_with('\n')) piece.remove_suffix(1);
  return piece;
}

void walk_multipart(std::string_view content_type, std::string_view media_type, Bytes body, EntityPlace place,
                    WalkState& state) {
  if (place.depth >= kMaxMultipartDepth) {
    state.notes.emplace_back(kNestingNote);
    return;
  }
  const std::optional<std::string> boundary = header_param(content_type, "boundary");
  if (!boundary) {
    add_raw_body(body, place, kNoBoundaryNote, state);
    return;
  }
  const std::string delimiter = "--" + *boundary;
  const std::string_view text = as_text(body);
  const std::vector<std::size_t> lines = find_delimiter_lines(text, delimiter);
  if (lines.empty()) {
    // Without its delimiter lines the body cannot be cut, but its text is
    // kept. A body of only blanks and line breaks holds no text: it gives
    // nothing, so that an empty part cannot stand in for the message's body.
    if (text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
      add_raw_body(body, place, kNoDelimiterNote, state);
    }
    return;
  }
  const bool crlf = lines_end_in_crlf(text, lines.front() + delimiter.size());
  const EntityPlace inner{place.depth + 1, place.in_alternative || media_type == "multipart/alternative"};
  for (std::size_t k = 0; k < lines.size() && !state.full; ++k) {
    const std::size_t start = lines[k] + delimiter.size();
    std::string_view piece;
    if (k + 1 < lines.size()) {
      piece = drop_break_before_delimiter(text.substr(start, lines[k + 1] - start), crlf);
    } else {
      // No delimiter follows: the piece runs to the end of the body as it
      // stands.
      piece = text.substr(start);
      // The close delimiter ends the body; the epilogue after it is not read.
      if (piece.starts_with("--")) break;
    }
    piece = skip_rest_of_delimiter_line(piece);
    const HeaderBlock block = parse_headers(Bytes(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
    std::optional<std::string> content_id;
    if (const auto it = block.headers.find("content-id"); it != block.headers.end()) {
      content_id = std::string(trim_bytes(it->second, "<>"));
    }
    walk_entity(header_or(block.headers, "content-type", "text/plain"),
                header_or(block.headers, "content-transfer-encoding", ""),
                header_or(block.headers, "content-disposition", ""), std::move(content_id), block.body, inner, state);
  }
}

MimePart leaf_part(std::string media_type, std::string_view content_type, std::string_view transfer_encoding,
                   std::string_view disposition, std::optional<std::string> content_id, Bytes body) {
  MimePart part;
  part.content_type = std::move(media_type);
  const std::string encoding = ascii_lower(trim_white_space(transfer_encoding));
  if (encoding == "quoted-printable") {
    part.data = decode_quoted_printable(body);
  } else if (encoding == "base64") {
    part.data = decode_base64(body);
  } else {
    // 7bit, 8bit, binary and unknown encodings: the body as it stands.
    part.data = copy_of(body);
  }
  part.charset = header_param(content_type, "charset");
  if (part.charset) *part.charset = ascii_lower(*part.charset);
  part.file_name = header_param(disposition, "filename");
  if (!part.file_name) part.file_name = header_param(content_type, "name");
  part.content_id = std::move(content_id);
  std::string type = leading_token(disposition);
  if (!type.empty()) part.disposition = std::move(type);
  return part;
}

}  // namespace

void walk_entity(std::string_view content_type, std::string_view transfer_encoding, std::string_view disposition,
                 std::optional<std::string> content_id, Bytes body, EntityPlace place, WalkState& state) {
  if (state.full) return;
  std::string media_type = leading_token(content_type);
  MimePart part;
  if (media_type.starts_with("multipart/")) {
    walk_multipart(content_type, media_type, body, place, state);
    return;
  }
  if (media_type == "message/rfc822") {
    // The attached message is kept whole, as a file, and not read here.
    part = MimePart{"message/rfc822", copy_of(body), {}, "attached-message.eml", {}, "attachment"};
  } else {
    part = leaf_part(std::move(media_type), content_type, transfer_encoding, disposition, std::move(content_id), body);
  }
  part.in_alternative = place.in_alternative;
  add_part(std::move(part), state);
}

MimeMessage parse_message(std::span<const std::uint8_t> message) {
  HeaderBlock block = parse_headers(message);
  WalkState state;
  walk_entity(header_or(block.headers, "content-type", "text/plain"),
              header_or(block.headers, "content-transfer-encoding", ""),
              header_or(block.headers, "content-disposition", ""), std::nullopt, block.body, EntityPlace{}, state);
  return MimeMessage{std::move(state.parts), std::move(state.notes), std::move(block.headers)};
}

}  // namespace vestrim::mime
