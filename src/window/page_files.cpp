/*
 * Serves the page's files and the program's icons out of the compiled-in GResource bundle, each
 * under its own fixed prefix. Every lookup refuses a path that is not plainly relative before it
 * touches the bundle, and the bundle registers itself on the first lookup. content_type_for maps a
 * file suffix to a header value. inline_script_hashes turns each inline script of an HTML text
 * into a CSP hash source.
 */
#include "window/page_files.h"

#include <algorithm>
#include <array>


// Generated from resources.gresource.xml.
extern "C" void vestrim_page_register_resource(void);

namespace vestrim::window {
namespace {

constexpr std::string_view kPagePrefix = "/com/brindlewick/vestrim/web/";
constexpr std::string_view kIconPrefix = "/com/brindlewick/vestrim/icons/";

// Accepts only non-empty paths in which every '/'-separated segment is non-empty and neither "."
// nor "..". The loop runs while start <= size, so a trailing slash yields a final empty segment:
// "vendor/" fails and "vendor/bridge.js" passes. A leading slash likewise yields an empty first
// segment.
bool is_plain_relative_path(std::string_view path) {
  if (path.empty()) return false;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

GBytes* lookup(std::string_view prefix, std::string_view path) {
  // The bundle registers itself on first use: a static library's
  // constructor would never be linked in.
  static const bool registered = (vestrim_page_register_resource(), true);
  (void)registered;
  if (!is_plain_relative_path(path)) return nullptr;
  const std::string resource = std::string(prefix) + std::string(path);
  // A missing resource returns null, and the lookup error is discarded.
  return g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The 32-byte digest base64-encodes to 44 characters, which are wrapped as 'sha256-…' with the
// single quotes included.
std::string sha256_source(std::string_view text) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
  std::array<guint8, 32> digest{};
  gsize length = digest.size();
  g_checksum_get_digest(checksum, digest.data(), &length);
  g_checksum_free(checksum);
  gchar* base64 = g_base64_encode(digest.data(), length);
  std::string source = std::string("'sha256-") + base64 + "'";
  g_free(base64);
  return source;
}

}  // namespace

GBytes* page_file(std::string_view path) { return lookup(kPagePrefix, path); }

GBytes* icon_file(std::string_view name) { return lookup(kIconPrefix, name); }

std::string content_type_for(std::string_view path) {
  struct Type {
    std::string_view extension;
    std::string_view content_type;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},   {".png", "image/png"},
      {".svg", "image/svg+xml"},
  };
  for (const auto& type : kTypes) {
    // Suffixes are compared case-sensitively and the first match wins, so "x.HTML" falls back to
    // application/octet-stream.
    if (ends_with(path, type.extension)) return std::string(type.content_type);
  }
  return "application/octet-stream";
}

std::vector<std::string> inline_script_hashes(std::string_view html) {
  std::vector<std::string> hashes;
  size_t at = 0;
  // Each pass moves past one closing tag, so the loop ends with the text.
  while ((at = html.find("<script", at)) != std::string_view::npos) {
    const size_t tag_end = html.find('>', at);
    if (tag_end == std::string_view::npos) break;
    // The tag text runs from "<script" up to, but not including, '>'. A script counts as external
    // only when that text contains " src=".
    const std::string_view tag = html.substr(at, tag_end - at);
    const size_t close = html.find("</script>", tag_end);
    if (close == std::string_view::npos) break;
    if (tag.find(" src=") == std::string_view::npos) {
      hashes.push_back(sha256_source(html.substr(tag_end + 1, close - tag_end - 1)));
    }
    // Nine is the length of "</script>", so the search resumes just after the closing tag.
    at = close + 9;
  }
  return hashes;
}

}  // namespace vestrim::window
