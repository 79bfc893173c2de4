#include "commands/pdf_extension.h"

#include <optional>

#include "base/text.h"

namespace vestrim::app {
namespace {

// The last name in `path`, if it has one.
std::optional<std::string_view> final_name(std::string_view path) {
  while (!path.empty()) {
    const std::size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos) return std::nullopt;  // a root
    path = path.substr(0, end + 1);
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "..") return std::nullopt;
    if (name != ".") return name;
    path = path.substr(0, path.size() - name.size());
  }
  return std::nullopt;
}

}  // namespace

std::string ensure_pdf_extension(std::string_view path) {
  // The name is compared as lossy UTF-8, lower-cased in ASCII only. Bytes
  // that are not UTF-8 never end a name in ".pdf", neither raw nor replaced,
  // so the raw bytes compare the same.
  const std::optional<std::string_view> name = final_name(path);
  if (name && ascii_iends_with(*name, ".pdf")) return std::string(path);
  std::string with_extension(path);
  with_extension += ".pdf";
  return with_extension;
}

}  // namespace vestrim::app
