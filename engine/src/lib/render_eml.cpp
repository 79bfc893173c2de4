#include "lib/render_eml.h"

#include <fmt/format.h>

#include "codepage/charset.h"
#include "lib/embedded_name.h"
#include "lib/picture_probe.h"
#include "mime/entity_walk.h"
#include "mime/html_text.h"
#include "pdfout/font_choice.h"
#include "pdfout/pdf_document.h"

namespace vestrim::lib {
namespace {

constexpr std::string_view kSourcePlain = "text/plain";
constexpr std::string_view kSourceHtml = "text/html (rendered as text; layout not kept)";
constexpr std::string_view kSourceNone = "none";

std::string header_value(const mime::HeaderMap& headers, std::string_view name) {
  const auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

bool is_attachment(const mime::MimePart& part) {
  return part.disposition && *part.disposition == "attachment";
}

// The first part that can serve as the body: inline plain text, else any
// HTML. Null when the message has neither.
const mime::MimePart* find_body_part(const std::vector<mime::MimePart>& parts) {
  for (const auto& part : parts) {
    if (part.content_type == "text/plain" && !is_attachment(part)) return &part;
  }
  for (const auto& part : parts) {
    if (part.content_type == "text/html") return &part;
  }
  return nullptr;
}

std::string decode_body(const mime::MimePart& part, std::vector<std::string>& notes) {
  const std::string_view label = part.charset ? std::string_view(*part.charset) : "utf-8";
  codepage::CharsetDecode decoded = codepage::decode_charset(part.data, label);
  if (!decoded.recognised) {
    notes.push_back(fmt::format("charset {} not recognised; decoded as Latin-1", label));
  }
  return std::move(decoded.text);
}

// A plain or HTML text part is listed when it is marked as an attachment
// or carries a file name, and also when it is neither the body nor one of
// the body's alternatives: a second text part (text after a picture, the
// messages of a digest) is then kept as a file instead of being lost.
bool lists_as_attachment(const mime::MimePart& part, const mime::MimePart* body) {
  if (part.content_type != "text/plain" && part.content_type != "text/html") return true;
  if (is_attachment(part) || part.file_name.has_value()) return true;
  return &part != body && !part.in_alternative;
}

std::string_view media_subtype(std::string_view content_type) {
  const std::size_t slash = content_type.rfind('/');
  return slash == std::string_view::npos ? content_type : content_type.substr(slash + 1);
}

}  // namespace

void add_attachment(Section& section, pdfout::PdfDocument& doc, std::string_view name, std::string_view unnamed,
                    std::string_view media_type, std::vector<std::uint8_t>&& data, std::string_view marks) {
  const std::size_t size = data.size();
  // The picture's ranges lie in `data`'s buffer, which moving the vector
  // into the document keeps where it is.
  if (media_type == "image/jpeg" || media_type == "image/png") {
    if (auto image = probe_image(data)) {
      section.images.push_back(std::move(*image));
    } else {
      section.notes.push_back(fmt::format(
          "{}: image could not be placed inline (unsupported PNG type or malformed); embedded as a file only",
          name));
    }
  }
  embed_attachment(section, doc, embedded_file_name(name, unnamed), media_type, std::move(data));
  section.attachment_lines.push_back(fmt::format("{} ({}, {} bytes){}", name, media_type, size, marks));
}

std::vector<HeaderLine> header_lines(std::vector<HeaderLine> pairs) {
  std::erase_if(pairs, [](const HeaderLine& line) { return line.second.empty(); });
  return pairs;
}

Section render_eml(std::span<const std::uint8_t> message, pdfout::PdfDocument& doc) {
  mime::MimeMessage parsed = mime::parse_message(message);
  Section section;
  section.from = header_value(parsed.headers, "from");
  section.subject = header_value(parsed.headers, "subject");
  section.date = header_value(parsed.headers, "date");
  section.notes = std::move(parsed.notes);

  const mime::MimePart* body = find_body_part(parsed.parts);
  if (body != nullptr) {
    std::string text = decode_body(*body, section.notes);
    if (body->content_type == "text/plain") {
      // The part keeps its own line breaks; the page does not show those at
      // its end.
      while (text.ends_with('\n') || text.ends_with('\r')) text.pop_back();
      section.body = std::move(text);
      section.body_source = kSourcePlain;
    } else {
      section.body = mime::html_to_text(text);
      section.body_source = kSourceHtml;
    }
  } else {
    section.body_source = kSourceNone;
  }

  std::uint64_t attachments = 0;
  for (auto& part : parsed.parts) {
    if (!lists_as_attachment(part, body)) continue;
    ++attachments;
    const std::string unnamed = fmt::format("part-{}.{}", attachments, media_subtype(part.content_type));
    const std::string& name = part.file_name ? *part.file_name : unnamed;
    add_attachment(section, doc, name, unnamed, part.content_type, std::move(part.data),
                   part.content_id ? " [inline]" : "");
  }

  const std::string to = header_value(parsed.headers, "to");
  const std::string cc = header_value(parsed.headers, "cc");
  section.headers = header_lines({{"From", section.from},
                                  {"To", to},
                                  {"Cc", cc},
                                  {"Date", section.date},
                                  {"Subject", section.subject}});

  section.unsupported_chars = pdfout::count_undrawable(section.body);
  for (const auto& line : section.headers) section.unsupported_chars += pdfout::count_undrawable(line.second);
  section.parts = parsed.parts.size();
  return section;
}

}  // namespace vestrim::lib
