/*
 * Times a run for its summary line, in fractional seconds.
 */
#include "lib/run_clock.h"

namespace vestrim::lib {

double seconds_since(RunClock::time_point start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(RunClock::now() - start);
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  // 2,500,000,000 ns gives 2 whole seconds plus 500,000,000 / 1e9, so 2.5.
  return static_cast<double>(whole.count()) + static_cast<double>((elapsed - whole).count()) / 1e9;
}

}  // namespace vestrim::lib
