/*
 * Runs the page's combine command. start_combine reads the arguments through start_files_command
 * and settles the ".pdf" rule before it queues a job; on the pool thread that job calls
 * combine_job and then combine_all. combine_all makes one guarded engine call, which runs the test
 * hook for each file and then lib::combine. It maps the outcome into a CombineResult, and to_json
 * serialises that result for the reply.
 */
#include "commands/combine.h"

#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commands/convert.h"
#include "commands/engine_guard.h"
#include "commands/files_command.h"
#include "commands/json_text.h"
#include "lib/engine.h"

namespace vestrim::app {

CombineResult combine_all(const std::vector<std::string>& files, const std::string& out_file) {
  CombineResult result{false, {}, out_file};
  lib::MemoryLog log;
  // The hooks run inside the guard, so a hook that throws for any file ends the call as Panicked
  // before lib::combine writes anything.
  EngineOutcome outcome = guard_engine_call([&] {
    for (const auto& file : files) call_engine_hook(file, log);
    return lib::combine(files, out_file, log);
  });
  switch (outcome.kind) {
    case EngineOutcome::Kind::Done:
      result.ok = true;
      // On success the page shows the engine's whole log, per-file lines and summary included.
      result.message = log_text(log);
      break;
    case EngineOutcome::Kind::Failed:
      // The engine's combine stops (Aborted); it never ends nothing-written.
      result.message = fmt::format("Could not combine these files. {}", outcome.error.message);
      break;
    case EngineOutcome::Kind::Panicked:
      result.message =
          "One of these files defeated the conversion engine. Your originals are untouched, and nothing was "
          "written.";
      break;
  }
  return result;
}

// Takes its arguments by value so the queued job can move its own copies in; combine_all only
// borrows them.
CombineResult combine_job(std::vector<std::string> files, std::string out_file) {
  return combine_all(files, out_file);
}

std::string to_json(const CombineResult& result) {
  const nlohmann::ordered_json object = {
      {"ok", result.ok}, {"message", result.message}, {"out_file", result.out_file}};
  return compact_json(object);
}

void start_combine(std::string args_json, CommandReply reply) {
  start_files_command({kCombineCommand, "outFile", "combine task failed: "}, args_json, std::move(reply),
                      [](FilesAndTarget args) -> CommandJob {
                        // The ".pdf" rule is settled here, before the job is handed over.
                        std::string out_file = ensure_pdf_extension(args.target);
                        // The lambda is mutable so that its captured files and path can be moved
                        // out into combine_job when it runs.
                        return [files = std::move(args.files), out_file = std::move(out_file)]() mutable {
                          return CommandAnswer{true, to_json(combine_job(std::move(files), std::move(out_file)))};
                        };
                      });
}

}  // namespace vestrim::app
