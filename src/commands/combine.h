#pragma once

// The page's `combine` command: the messages of all chosen mail files, in the
// order given, into one PDF at the path chosen in the save dialog, through
// one engine call on one pool thread.

#include <string>
#include <string_view>
#include <vector>

#include "commands/dispatch.h"
#include "commands/pdf_extension.h"

namespace vestrim::app {

inline constexpr std::string_view kCombineCommand = "combine";

// The answer of one `combine` call.
struct CombineResult {
  bool ok = false;       // true only when the engine returned its report
  std::string message;   // what the page shows
  std::string out_file;  // the requested path after the ".pdf" rule, as handed to the engine
};

// The one guarded engine call for all `files`, in order, into `out_file`.
[[nodiscard]] CombineResult combine_all(const std::vector<std::string>& files, const std::string& out_file);

// The job handed to the pool: owns its files and output path.
[[nodiscard]] CombineResult combine_job(std::vector<std::string> files, std::string out_file);

// The result as one compact JSON object, keys in field order.
[[nodiscard]] std::string to_json(const CombineResult& result);

// The `combine` task: reads `files` then `outFile`, refuses an empty list,
// settles the ".pdf" rule, runs `combine_job` on the pool and answers with
// its result.
void start_combine(std::string args_json, CommandReply reply);

}  // namespace vestrim::app
