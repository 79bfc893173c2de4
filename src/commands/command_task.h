#pragma once

// The task runtime of the page's commands, on GLib's GTask: a command's job
// runs on GLib's thread pool for blocking work, never on the thread that
// started it, and the command's one answer goes to its reply on the
// thread-default main context of the thread that started it.

#include <functional>
#include <string>

#include "commands/dispatch.h"

namespace vestrim::app {

// The blocking work of one command, run once on a pool thread; it returns
// the command's answer.
using CommandJob = std::function<CommandAnswer()>;

// Runs `job` on the pool and answers `reply` with what it returns. When the
// job does not complete (it escapes with an exception), the answer is the
// error `failure_prefix` followed by the runtime's description of the failure.
void run_command_job(CommandReply reply, CommandJob job, std::string failure_prefix);

// Answers `reply` without running anything (a refused call), also from the
// main context and never before the caller has returned.
void answer_later(CommandReply reply, CommandAnswer answer);

}  // namespace vestrim::app
