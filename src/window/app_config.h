#pragma once

// The application's static configuration: who it is, its one window, the
// content security policy of its page and what the page may ask of the
// shell's services. Built into the program, made once at start-up and only
// read afterwards.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vestrim::window {

struct AppIdentity {
  std::string product_name;
  std::string version;
  std::string identifier;  // also the GTK application id and the desktop entry's name
  std::string package_name;
  std::string authors;
  std::string description;
  std::vector<std::string> icons;
  std::string page_folder;
};

struct WindowConfig {
  std::string label;
  std::string page;  // a file of the page folder
  std::string title;
  int width = 0;  // inner size, logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centred = false;
  bool resizable = false;
  bool decorated = false;
  bool visible = false;
  bool focused = false;
};

struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};

// One service's operations granted to the page of one window.
struct Permission {
  std::string window;
  std::string service;
  std::vector<std::string> operations;
};

struct AppConfig {
  AppIdentity identity;
  std::vector<WindowConfig> windows;
  std::vector<CspDirective> policy;
  std::vector<Permission> permissions;
};

// The built-in configuration; fails only when it contradicts itself (no
// window, a window without a page).
Result<AppConfig> build_app_config();

// The policy as one line, directives joined by "; ", with `script_hashes`
// ('sha256-…' sources of the inline scripts the shell allows) added to
// script-src.
std::string policy_text(const AppConfig& config, const std::vector<std::string>& script_hashes = {});

// Whether the page in `window` may call `operation` of `service`.
bool is_permitted(const AppConfig& config, std::string_view window, std::string_view service,
                  std::string_view operation);

}  // namespace vestrim::window
