#pragma once

#include <chrono>

namespace vestrim::lib {

// The monotonic clock a call's SUMMARY line is timed with.
using RunClock = std::chrono::steady_clock;

// The time since `start` in seconds: whole seconds plus nanoseconds / 1e9.
double seconds_since(RunClock::time_point start);

}  // namespace vestrim::lib
