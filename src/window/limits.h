#pragma once

#include <cstddef>

namespace vestrim::window {

// Most elements the bridge reads from one array argument of a service call
// (dialog filters, their extensions): the page sends a handful; a runaway
// script must not make the shell walk millions.
inline constexpr size_t kMaxArrayItems = 1000;

}  // namespace vestrim::window
