#pragma once

// The call pattern both page commands share: read `files` then the output
// path, refuse an empty list, then run one job on the pool and answer with
// what it returns.

#include <functional>
#include <string>
#include <string_view>

#include "commands/command_args.h"
#include "commands/command_task.h"
#include "commands/dispatch.h"

namespace vestrim::app {

struct FilesCommand {
  std::string_view name;        // "convert", "combine"
  std::string_view target_key;  // the key of the output path: "outDir", "outFile"
  std::string failure_prefix;   // the refusal of a job that did not complete, before the runtime's description
};

// Builds the job from the accepted arguments; the job owns them.
using MakeFilesJob = std::function<CommandJob(FilesAndTarget)>;

void start_files_command(const FilesCommand& command, std::string_view args_json, CommandReply reply,
                         const MakeFilesJob& make_job);

}  // namespace vestrim::app
