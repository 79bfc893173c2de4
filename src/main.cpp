#include <cstdio>
#include <string>
#include <vector>

#include "rescue_run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  for (const auto& arg : args) {
    if (arg == vestrim::app::kRescueOption) return vestrim::app::rescue_run(args);
  }
  // The window application comes with a later change.
  std::fputs("vestrim: the window is not built yet; use --rescue-run <input> <out-dir>\n", stderr);
  return 2;
}
