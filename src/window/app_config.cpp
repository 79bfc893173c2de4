/*
 * Builds the program's fixed configuration and checks it for self-contradiction. It also offers
 * two readers of it: policy_text renders the content security policy as one line, and is_permitted
 * answers whether a window's page may call one service operation. Both readers take the
 * configuration by const reference and change nothing.
 */
#include "window/app_config.h"

#include <algorithm>

#include <fmt/format.h>

namespace vestrim::window {

Result<AppConfig> build_app_config() {
  AppConfig config;
  config.identity = {
      .product_name = "Vestrim",
      .version = "0.1.3",
      .identifier = "com.brindlewick.vestrim",
      .package_name = "vestrim",
      .authors = "Brindlewick",
      .description = "Vestrim — email to PDF, converted locally, by Brindlewick.",
      .icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                "icons/icon.ico"},
      .page_folder = "web",
  };
  config.windows.push_back({
      .label = "main",
      .page = "index.html",
      .title = "Vestrim",
      .width = 760,
      .height = 620,
      .min_width = 560,
      .min_height = 480,
      .centred = true,
      .resizable = true,
      .decorated = true,
      .visible = true,
      .focused = true,
  });
  // The page's script messages need nothing in connect-src: they do not go
  // through a network scheme.
  config.policy = {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"img-src", {"'self'", "data:"}},
      {"font-src", {"'self'", "data:"}},
      {"connect-src", {"'self'"}},
      {"object-src", {"'none'"}},
      {"base-uri", {"'self'"}},
      {"frame-ancestors", {"'none'"}},
  };
  // Opening a path with its default application is left out on purpose: the
  // page reveals its output instead.
  config.permissions = {
      {"main", "core",
       {"app", "event", "path", "window", "webview", "image", "resources", "menu", "tray"}},
      {"main", "dialog", {"open", "save", "message"}},
      {"main", "opener", {"open_url", "reveal_item_in_dir"}},
  };

  // These checks run on the literal just built, so they fail only if the configuration above is
  // edited to drop the window or to leave one without a label or page; the Result then carries the
  // error instead of a config.
  if (config.windows.empty()) return Error{"the configuration names no window"};
  for (const auto& window : config.windows) {
    if (window.label.empty() || window.page.empty()) {
      return Error{fmt::format("the window \"{}\" has no page", window.label)};
    }
  }
  return config;
}

// Directives keep their vector order, each written as its name and then its space-separated
// sources, with "; " only between directives. Hashes go after script-src's own sources, e.g.
// "script-src 'self' 'sha256-AA=='".
std::string policy_text(const AppConfig& config, const std::vector<std::string>& script_hashes) {
  std::string text;
  for (const auto& directive : config.policy) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const auto& source : directive.sources) text += " " + source;
    if (directive.name == "script-src") {
      for (const auto& hash : script_hashes) text += " " + hash;
    }
  }
  return text;
}

bool is_permitted(const AppConfig& config, std::string_view window, std::string_view service,
                  std::string_view operation) {
  // A grant matches only when all three strings are exactly equal, case included; there is no
  // wildcard, so an operation that is not listed, such as open_path, is refused.
  return std::any_of(config.permissions.begin(), config.permissions.end(), [&](const Permission& p) {
    return p.window == window && p.service == service &&
           std::find(p.operations.begin(), p.operations.end(), operation) != p.operations.end();
  });
}

}  // namespace vestrim::window
