#pragma once

// The handler of the page's commands. The window's command bridge hands every
// invocation to `dispatch_command`; the commands run off the calling thread
// and answer once, on that thread's main context. Nothing here knows the
// window: tests drive it headless on a running GLib main loop.

#include <functional>
#include <string>

namespace vestrim::app {

// The one answer of a command: a compact JSON result, or an error text.
struct CommandAnswer {
  bool ok = false;   // true: `text` is the JSON result; false: `text` is the error
  std::string text;
};
using CommandReply = std::function<void(CommandAnswer)>;

struct CommandInvocation {
  std::string command;     // "convert", "combine", ...
  std::string args_json;   // the JSON arguments object as text
  CommandReply reply;      // called exactly once, on the main context of the thread that called dispatch_command
  void* window = nullptr;  // the window it came from (unused by the commands)
};

// Starts the named command and returns true at once; its reply comes later,
// from the thread-default main context of the calling thread (never from
// inside this call). For a name other than "convert" or "combine" it returns
// false and drops the invocation without calling its reply: the bridge then
// rejects the call with its own no-such-command error.
bool dispatch_command(CommandInvocation invocation);

}  // namespace vestrim::app
