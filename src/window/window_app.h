#pragma once

// The window application: one GTK window showing the page built into the
// program, its commands handled by dispatch_command.

#include <span>
#include <string>

namespace vestrim::window {

// Exit status when the configuration cannot be built or the shell cannot
// start or run.
inline constexpr int kShellFailureStatus = 101;

// Runs the application until its window closes; returns the exit status: 0,
// or kShellFailureStatus with "error while running Vestrim: …" on standard
// error. `args` are the arguments after the program's name; the release
// program does not use them.
int run_window_app(std::span<const std::string> args);

}  // namespace vestrim::window
