#include "commands/files_command.h"

#include <utility>

#include "commands/convert.h"

namespace vestrim::app {

void start_files_command(const FilesCommand& command, std::string_view args_json, CommandReply reply,
                         const MakeFilesJob& make_job) {
  auto args = read_files_and_target(command.name, args_json, command.target_key);
  if (!args) return answer_later(std::move(reply), {false, args.error()});
  // Both commands refuse an empty list alike, before the output path is looked at.
  if (auto refusal = check_convert_request(args->files)) return answer_later(std::move(reply), {false, *refusal});
  run_command_job(std::move(reply), make_job(std::move(*args)), command.failure_prefix);
}

}  // namespace vestrim::app
