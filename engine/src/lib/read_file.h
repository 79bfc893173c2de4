#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/result.h"

namespace vestrim::lib {

// Reads a whole regular file. The error is the system's description of the
// failure (for example "No such file or directory"). Anything that is not a
// regular file once opened (a folder, a pipe, a device) is refused, so a
// FIFO cannot stall a run and /dev/zero cannot exhaust memory.
[[nodiscard]] Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path);

}  // namespace vestrim::lib
