#include <string>
#include <vector>

#include "rescue_run.h"
#include "window/window_app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  for (const auto& arg : args) {
    if (arg == vestrim::app::kRescueOption) return vestrim::app::rescue_run(args);
  }
  return vestrim::window::run_window_app(args);
}
