#pragma once

// The page's files, compiled into the program as a GResource bundle.

#include <gio/gio.h>

#include <string>
#include <string_view>
#include <vector>

namespace vestrim::window {

// The bytes of one page file by its path below the page folder
// ("index.html", "vendor/bridge.js"), or null when there is none. Paths with
// empty, "." or ".." segments name nothing. The caller unrefs the bytes.
GBytes* page_file(std::string_view path);

// The Content-Type header value for a page file, from its extension.
std::string content_type_for(std::string_view path);

// The CSP source ('sha256-…') of every inline script of an HTML text: the
// content of each <script> element without a src attribute.
std::vector<std::string> inline_script_hashes(std::string_view html);

// The bytes of one of the program's icons ("128x128.png"), or null.
GBytes* icon_file(std::string_view name);

}  // namespace vestrim::window
