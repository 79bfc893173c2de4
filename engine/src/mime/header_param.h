#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vestrim::mime {

// One parameter of a Content-Type or Content-Disposition value, matched
// case-insensitively. A plain "name=value" wins; otherwise the last RFC 2231
// extended "name*=charset'lang'%XX" value is decoded. Continuations
// ("name*0=") are not read. Absent when the value has neither.
std::optional<std::string> header_param(std::string_view value, std::string_view name);

}  // namespace vestrim::mime
