/*
 * Returns each embedded TrueType file as a read-only span from its begin symbol up to, but not
 * including, its end symbol; both symbols are declared here and defined elsewhere.
 */
#include "font_data.h"

extern "C" {
extern const std::uint8_t vestrim_dejavu_sans_begin[];
extern const std::uint8_t vestrim_dejavu_sans_end[];
extern const std::uint8_t vestrim_droid_fallback_begin[];
extern const std::uint8_t vestrim_droid_fallback_end[];
}

namespace vestrim::data {

std::span<const std::uint8_t> dejavu_sans_ttf() {
  return {vestrim_dejavu_sans_begin, vestrim_dejavu_sans_end};
}

std::span<const std::uint8_t> droid_sans_fallback_ttf() {
  return {vestrim_droid_fallback_begin, vestrim_droid_fallback_end};
}

}  // namespace vestrim::data
