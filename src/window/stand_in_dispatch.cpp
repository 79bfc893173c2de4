// THROWAWAY: answers the page's commands until the real dispatcher lands.
#include "commands/dispatch.h"

#include <glib.h>

#include <memory>

namespace vestrim::app {

// Accepts only "convert" and "combine" and returns false for any other command. Accepted
// invocations are answered later, from an idle pass of the main loop, with fixed replies.
bool dispatch_command(CommandInvocation invocation) {
  if (invocation.command != "convert" && invocation.command != "combine") return false;
  auto* pending = new CommandInvocation(std::move(invocation));
  g_idle_add_once(
      [](gpointer data) {
        std::unique_ptr<CommandInvocation> inv(static_cast<CommandInvocation*>(data));
        // The literal substring "\"files\":[]", with no spaces, marks an empty file list and
        // yields a failure reply.
        if (inv->args_json.find("\"files\":[]") != std::string::npos) {
          inv->reply({false, "Choose at least one email file."});
        } else if (inv->command == "convert") {
          inv->reply({true, "{\"results\":[{\"input\":\"/x/a&b<c>.eml\",\"ok\":true,\"message\":\"line 1\\nline 2\"},{\"input\":\"/x/b.eml\",\"ok\":false,\"message\":\"bad\"}],\"out_dir\":\"/tmp\"}"});
        } else {
          inv->reply({true, "{\"ok\":true,\"message\":\"COMBINED\",\"out_file\":\"/tmp/c.pdf\"}"});
        }
      },
      pending);
  return true;
}

}  // namespace vestrim::app
