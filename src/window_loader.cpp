/*
 * Loads a shared module at run time and hands control to its entry function. run_window_module
 * asks module_path for the first candidate file that exists, opens it with dlopen, looks up
 * vestrim_window_main and calls it with the program's own argc and argv. A missing file, a failed
 * load and a missing symbol each go through fail, which prints one line on standard error and
 * returns 101.
 */
#include "window_loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace vestrim::app {
namespace {

constexpr int kShellFailureStatus = 101;
constexpr const char* kModuleName = "vestrim-window.so";
using WindowMain = int (*)(int, char**);

// The folders the module may be in: beside the program (the build folder),
// then the installed library folder relative to the program's.
std::string module_path(std::string& tried) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When /proc/self/exe cannot be read, the search starts from the current folder instead of the
  // program's folder.
  const std::filesystem::path folder = ec ? std::filesystem::path(".") : program.parent_path();
  for (const std::filesystem::path& candidate :
       {folder / kModuleName, folder / ".." / VESTRIM_WINDOW_MODULE_DIR / kModuleName}) {
    if (std::filesystem::exists(candidate, ec)) return candidate.string();
    // Collects every candidate checked, comma separated, so the missing-module message lists them
    // all.
    tried += tried.empty() ? candidate.string() : ", " + candidate.string();
  }
  return {};
}

int fail(const std::string& cause) {
  std::fprintf(stderr, "error while running Vestrim: %s\n", cause.c_str());
  return kShellFailureStatus;
}

}  // namespace

int run_window_module(int argc, char** argv) {
  std::string tried;
  const std::string path = module_path(tried);
  if (path.empty()) return fail("the window module is missing (looked for " + tried + ")");
  // RTLD_NOW resolves all symbols at load, so a library the module needs but cannot find fails
  // here, with dlerror giving the reason, rather than later mid-run.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return fail(std::string("cannot load the window module: ") + dlerror());
  auto* window_main = reinterpret_cast<WindowMain>(dlsym(module, "vestrim_window_main"));
  // dlsym returns null when the module lacks the symbol; dlerror then holds the reason.
  if (!window_main) return fail(std::string("cannot load the window module: ") + dlerror());
  return window_main(argc, argv);
}

}  // namespace vestrim::app
