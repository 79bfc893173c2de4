#pragma once

// What only the test build of the program has: driving the page through
// WebDriver, and a scripted dialog backend that records what the page asked
// and answers from a file. The release program is built without it.

#include <webkit2/webkit2.h>

#include <memory>
#include <span>
#include <string>

#include "window/app_config.h"
#include "window/dialogs.h"

namespace vestrim::window {

struct TestOptions {
  bool automation = false;    // --automation
  std::string dialog_script;  // --dialog-script=FILE: a JSON array, one answer per dialog
  std::string dialog_log;     // --dialog-log=FILE: one JSON line per dialog asked for
};

TestOptions parse_test_options(std::span<const std::string> args);

// Lets WebDriver start a session on `context`; its sessions get the view
// `*view` holds by then.
void allow_automation(WebKitWebContext* context, WebKitWebView* const* view, const AppIdentity& identity);

// Answers the n-th dialog with the n-th element of the script (null:
// cancelled; a text: one path; an array: several) and appends the request to
// the log.
std::unique_ptr<DialogBackend> make_scripted_dialogs(std::string script_path, std::string log_path);

}  // namespace vestrim::window
