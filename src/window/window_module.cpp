// The entry point of the window module. The program loads this module only
// when it opens the window, so a rescue run never loads GTK and WebKit
// (about 170 shared libraries: 0.13 s and 50 MB at every start).
#include <span>
#include <string>
#include <vector>

#include "window/window_app.h"

extern "C" __attribute__((visibility("default"))) int vestrim_window_main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return vestrim::window::run_window_app(args);
}
