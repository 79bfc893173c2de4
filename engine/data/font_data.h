#pragma once

#include <cstdint>
#include <span>

namespace vestrim::data {

// DejaVu Sans Book 2.37, the whole TrueType file (757,076 bytes).
std::span<const std::uint8_t> dejavu_sans_ttf();

// Droid Sans Fallback, the whole TrueType file (3,451,744 bytes).
std::span<const std::uint8_t> droid_sans_fallback_ttf();

}  // namespace vestrim::data
