#pragma once

#include <string>
#include <string_view>

namespace vestrim::msg {

// The media type of an attachment by its file extension (lower-case, without
// the dot); "application/octet-stream" for any other, the empty one included.
std::string_view media_type_for_extension(std::string_view extension);

// The extension to look up: from the extension property when it is not
// empty (lower-cased, leading dots removed), else from the file name (after
// its last '.', or the whole name without one, lower-cased).
std::string attachment_extension(std::string_view extension_property, std::string_view name);

}  // namespace vestrim::msg
