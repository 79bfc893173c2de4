#pragma once

// The page's `convert` command: every chosen entry (a mail file or a folder)
// goes through one engine run into the chosen output folder, one entry after
// another on one pool thread, and the page gets one result per entry.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/dispatch.h"

namespace vestrim::app {

inline constexpr std::string_view kConvertCommand = "convert";

// The refusal of a call without entries (`combine` gives the same).
inline constexpr std::string_view kNoFilesRefusal = "Choose at least one email file.";

// The result of one chosen entry.
struct FileResult {
  std::string input;    // the entry exactly as the page sent it
  bool ok = false;      // true only when the engine returned its report
  std::string message;  // what the page shows under the entry
};

// The answer of one `convert` call.
struct ConvertReport {
  std::vector<FileResult> results;  // one per entry, in the order sent
  std::string out_dir;              // the output folder exactly as the page sent it
};

// Nothing when the call may go on, else its refusal text. Any non-empty list
// goes on; the output folder is the engine's to check.
[[nodiscard]] std::optional<std::string> check_convert_request(const std::vector<std::string>& files);

// One engine run for `entry`, inside the panic guard.
[[nodiscard]] FileResult convert_one(const std::string& entry, std::string_view out_dir);

// Converts the entries one after another; one entry's failure never stops
// the others. One result per entry, in order.
[[nodiscard]] std::vector<FileResult> convert_entries(const std::vector<std::string>& entries,
                                                      std::string_view out_dir);

// The job handed to the pool: owns its entries and output folder.
[[nodiscard]] std::vector<FileResult> convert_job(std::vector<std::string> entries, std::string out_dir);

// The report as one compact JSON object, keys in field order.
[[nodiscard]] std::string to_json(const ConvertReport& report);

// The `convert` task: reads `files` then `outDir`, refuses an empty list,
// runs `convert_job` on the pool and answers with the report.
void start_convert(std::string args_json, CommandReply reply);

}  // namespace vestrim::app
