/*
 * Checks page-file lookups against the bundle built into the program. Only plain relative paths of
 * files that exist are found, and content types follow the final suffix. Inline scripts are hashed
 * while scripts with a src are not, and the bundled index.html holds exactly one inline script.
 */
#include "window/page_files.h"

#include <string>

#include <gtest/gtest.h>

namespace vestrim::window {
namespace {

TEST(PageFiles, OnlyPlainPathsOfThePageAreFound) {
  struct Row {
    const char* path;
    bool found;
  };
  // The rejected rows cover each refused segment form: "..", ".", an empty middle segment, a
  // leading slash, a trailing slash and the empty path.
  const Row rows[] = {
      {"index.html", true},          {"vendor/bridge.js", true},  {"vendor/support.js", true},
      {"vendor/../index.html", false}, {"./index.html", false},   {"vendor//bridge.js", false},
      {"", false},                   {"/index.html", false},      {"vendor/", false},
      {"nothing.html", false},       {"resources.gresource.xml", false},
  };
  for (const auto& row : rows) {
    GBytes* bytes = page_file(row.path);
    EXPECT_EQ(bytes != nullptr, row.found) << row.path;
    if (bytes != nullptr) g_bytes_unref(bytes);
  }
}

TEST(PageFiles, ContentTypeFollowsTheExtension) {
  EXPECT_EQ(content_type_for("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("/vendor/bridge.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("/icon.png"), "image/png");
  // Only the final suffix counts: ".js" appears inside the name, but the name ends in ".bin".
  EXPECT_EQ(content_type_for("/x.json.js.bin"), "application/octet-stream");
}

// Reference values from `printf %s TEXT | openssl dgst -sha256 -binary | base64`.
TEST(PageFiles, InlineScriptsAreHashedAndScriptsWithASourceAreNot) {
  const std::string html =
      "<script type=\"module\">alert(1)</script><script src=\"./vendor/x.js\"></script>"
      "<p>text</p><script></script>";
  const auto hashes = inline_script_hashes(html);
  ASSERT_EQ(hashes.size(), 2u);
  EXPECT_EQ(hashes[0], "'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='");
  // The second hash is of the empty body of the final <script></script>; the src script between
  // the two is skipped.
  EXPECT_EQ(hashes[1], "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  // An opening tag with no closing tag yields no hash.
  EXPECT_TRUE(inline_script_hashes("<script>unclosed").empty());
}

TEST(PageFiles, ThePageHasExactlyOneInlineScript) {
  GBytes* page = page_file("index.html");
  ASSERT_NE(page, nullptr);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(page, &size));
  EXPECT_EQ(inline_script_hashes(std::string_view(data, size)).size(), 1u);
  g_bytes_unref(page);
}

}  // namespace
}  // namespace vestrim::window
