#pragma once

#include <cstdint>
#include <string>

namespace vestrim::msg {

// A FILETIME (100-nanosecond intervals since 1601-01-01 00:00 UTC) as
// "YYYY-MM-DD HH:MM UTC" in the proleptic Gregorian calendar; seconds are
// dropped, a year past 9999 has five digits.
std::string filetime_text(std::uint64_t filetime);

}  // namespace vestrim::msg
