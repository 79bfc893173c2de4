#pragma once

// The command bridge: page script posts {cmd, args} to the script message
// handler "vestrim" and gets a Promise that settles once. A cmd "service.op"
// is an operation of one of the shell's services, checked against the
// window's permissions before it runs; any other cmd is one of the program's
// commands and goes to dispatch_command.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "window/app_config.h"
#include "window/dialogs.h"

namespace vestrim::window {

inline constexpr char kBridgeHandler[] = "vestrim";

class PageReply;

// What the bridge needs of the window it serves; outlives the view.
struct BridgeTarget {
  const AppConfig* config = nullptr;
  std::string window_label;
  GtkWindow* window = nullptr;
  DialogBackend* dialogs = nullptr;
  // The page's calls, for as long as they may still be answered.
  std::vector<std::weak_ptr<PageReply>> calls;
};

void install_bridge(WebKitUserContentManager* manager, BridgeTarget* target);

// Lets go of every call not answered yet: the window, and the page that made
// them, have gone. A command that ends later answers nothing.
void drop_unanswered_calls(BridgeTarget* target);

}  // namespace vestrim::window
