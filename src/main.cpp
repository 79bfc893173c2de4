#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "rescue_run.h"
#if defined(VESTRIM_WINDOW_LINKED)
#include "window/window_app.h"
#endif
#include "window_loader.h"

namespace {

// A conversion allocates and frees blocks of up to a few MiB for every
// message (decoded attachments, pictures, PDF objects). By default glibc
// maps such blocks apart and gives them, and the free top of the heap, back
// to the system as soon as they are freed, so each message faults in fresh
// zeroed pages again. Kept in the heap, the next message reuses them. Only
// blocks above kSeparateMappingMin (a whole mailbox read into memory) are
// mapped apart, and at most kKeptFreeMax of free heap is held back.
constexpr int kSeparateMappingMin = 32 << 20;
constexpr int kKeptFreeMax = 64 << 20;

void keep_freed_memory() {
#if defined(__GLIBC__)
  (void)mallopt(M_MMAP_THRESHOLD, kSeparateMappingMin);
  (void)mallopt(M_TRIM_THRESHOLD, kKeptFreeMax);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  keep_freed_memory();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  for (const auto& arg : args) {
    if (arg == vestrim::app::kRescueOption) return vestrim::app::rescue_run(args);
  }
#if defined(VESTRIM_WINDOW_LINKED)
  return vestrim::window::run_window_app(args);
#else
  return vestrim::app::run_window_module(argc, argv);
#endif
}
