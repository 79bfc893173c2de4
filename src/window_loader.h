#pragma once

// Starts the window from its module (see window/window_module.cpp), found
// beside the program in the build folder or in its installed library folder.

namespace vestrim::app {

// Runs the window and returns its exit status; when the module cannot be
// loaded, says so with "error while running Vestrim: …" and returns 101.
int run_window_module(int argc, char** argv);

}  // namespace vestrim::app
