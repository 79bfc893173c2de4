#pragma once

// The scheme the page is served from: vestrim://app/<file of the page>, from
// the files built into the program, each response carrying the page's
// content security policy.

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace vestrim::window {

inline constexpr std::string_view kPageScheme = "vestrim";
inline constexpr std::string_view kPageOrigin = "vestrim://app";

// The address of one page file ("index.html").
std::string page_uri(std::string_view file);

// Whether `uri` is a file of the page: the only place the view may go.
bool is_page_uri(std::string_view uri);

// Serves the page files in `context`, with `policy` as the
// Content-Security-Policy header of every response.
void register_page_scheme(WebKitWebContext* context, std::string policy);

}  // namespace vestrim::window
