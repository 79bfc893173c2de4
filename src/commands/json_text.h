#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace vestrim::app {

// One line of compact JSON. Text that is not UTF-8 is written with U+FFFD in
// place of each bad byte instead of failing the whole answer.
[[nodiscard]] inline std::string compact_json(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace vestrim::app
