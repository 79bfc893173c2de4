#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vestrim::lib {

// The folder filter: a regular file (links followed) whose extension, after
// ASCII lower-casing, is "eml", "msg" or "mbox". The extension follows the
// name's last dot; a name whose only dot is its first character (".eml") has
// none.
bool is_mail_file(const std::filesystem::path& path);

// The files one call converts: the mail files directly inside `input` when it
// is a folder, sorted by the bytes of their names (so "B.eml" comes before
// "a.eml"); otherwise `input` alone, whatever it is named and whether or not
// it exists. Fails only when `input` is a folder that cannot be listed.
[[nodiscard]] Result<std::vector<std::filesystem::path>> list_inputs(std::string_view input);

}  // namespace vestrim::lib
