#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vestrim::app {

// The option that makes the program convert from the command line instead of
// opening its window, matched as a whole argument, byte for byte.
inline constexpr std::string_view kRescueOption = "--rescue-run";

inline constexpr std::string_view kRescueUsage =
    "usage: vestrim --rescue-run <file.eml|file.msg|file.mbox|folder> <out-dir>";

// The arguments without every occurrence of the option, others in order.
std::vector<std::string_view> rescue_args(std::span<const std::string> args);

// `vestrim --rescue-run <input> <out-dir>`: one engine run with progress on
// standard output and errors on standard error. `args` are the arguments
// after the program's name, the option still among them. Returns the exit
// code: 0 when a PDF was written, 2 for a usage error or a stopped run, 3
// when nothing was written.
int rescue_run(std::span<const std::string> args);

}  // namespace vestrim::app
