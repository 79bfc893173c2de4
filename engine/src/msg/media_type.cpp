/*
 * Maps an attachment's extension to a media type by a linear search of a table of 15 pairs,
 * falling back to application/octet-stream. The match is exact, so only lowercase text without a
 * dot can match a table entry. attachment_extension prefers the extension property over the name,
 * strips leading dots and passes the text through ascii_lower.
 */
#include "msg/media_type.h"

#include <array>
#include <utility>

#include "base/text.h"

namespace vestrim::msg {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kMediaTypes{{
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"pdf", "application/pdf"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"txt", "text/plain"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"zip", "application/zip"},
    {"msg", "application/vnd.ms-outlook"},
    {"eml", "message/rfc822"},
}};

}  // namespace

std::string_view media_type_for_extension(std::string_view extension) {
  for (const auto& [known, type] : kMediaTypes) {
    if (extension == known) return type;
  }
  return "application/octet-stream";
}

std::string attachment_extension(std::string_view extension_property, std::string_view name) {
  if (!extension_property.empty()) {
    std::string extension = ascii_lower(extension_property);
    extension.erase(0, extension.find_first_not_of('.'));  // all dots: npos erases everything
    return extension;
  }
  // With no dot the whole name is used, as in "README"; otherwise the text after the last dot is
  // used, so "a.tar.gz" gives "gz" and "file." gives an empty extension.
  const std::size_t dot = name.rfind('.');
  return ascii_lower(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

}  // namespace vestrim::msg
