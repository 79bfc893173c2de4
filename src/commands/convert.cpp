/*
 * Converts each chosen entry with one guarded engine run and reports one result per entry.
 * start_convert leaves argument reading and the empty-list refusal to start_files_command and
 * gives it a job that runs on a pool thread. That job calls convert_job, which runs
 * convert_entries, which calls convert_one for each entry in the order sent. Each result's message
 * comes from that entry's own MemoryLog or from the engine's error. to_json then turns the report
 * into the text of the command's ok answer.
 */
#include "commands/convert.h"

#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commands/engine_guard.h"
#include "commands/files_command.h"
#include "commands/json_text.h"
#include "lib/engine.h"

namespace vestrim::app {

std::optional<std::string> check_convert_request(const std::vector<std::string>& files) {
  // An empty list gets the refusal text that combine also uses. A non-empty list always passes,
  // whatever its entries hold, since the engine checks each path itself.
  if (files.empty()) return std::string(kNoFilesRefusal);
  return std::nullopt;
}

FileResult convert_one(const std::string& entry, std::string_view out_dir) {
  FileResult result{entry, false, {}};
  // A fresh log for each entry, so one entry's message never holds another entry's lines.
  lib::MemoryLog log;
  EngineOutcome outcome = guard_engine_call([&] {
    // The test hook runs inside the guard, so anything it throws is reported as Panicked, the same
    // as an escape from lib::run.
    call_engine_hook(entry, log);
    return lib::run(entry, out_dir, log);
  });
  switch (outcome.kind) {
    case EngineOutcome::Kind::Done:
      result.ok = true;
      result.message = log_text(log);
      break;
    case EngineOutcome::Kind::Failed:
      // NothingWritten keeps the engine's log after its message, because the log gives the reason
      // each input could not be read. Other errors show only the message, after a fixed prefix.
      if (outcome.error.kind == lib::RunError::Kind::NothingWritten) {
        result.message = fmt::format("{}\n{}", outcome.error.message, log_text(log));
      } else {
        result.message = fmt::format("Could not convert this file. {}", outcome.error.message);
      }
      break;
    // Any lines the log holds are dropped here.
    case EngineOutcome::Kind::Panicked:
      result.message =
          "That file defeated the conversion engine. Your original is untouched, and nothing was written.";
      break;
  }
  return result;
}

std::vector<FileResult> convert_entries(const std::vector<std::string>& entries, std::string_view out_dir) {
  std::vector<FileResult> results;
  results.reserve(entries.size());
  // convert_one turns every failure into a result, so the loop always yields exactly
  // entries.size() results.
  for (const auto& entry : entries) results.push_back(convert_one(entry, out_dir));
  return results;
}

std::vector<FileResult> convert_job(std::vector<std::string> entries, std::string out_dir) {
  return convert_entries(entries, out_dir);
}

std::string to_json(const ConvertReport& report) {
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  for (const auto& result : report.results) {
    results.push_back({{"input", result.input}, {"ok", result.ok}, {"message", result.message}});
  }
  const nlohmann::ordered_json object = {{"results", std::move(results)}, {"out_dir", report.out_dir}};
  return compact_json(object);
}

void start_convert(std::string args_json, CommandReply reply) {
  start_files_command({kConvertCommand, "outDir", "conversion task failed: "}, args_json, std::move(reply),
                      [](FilesAndTarget args) -> CommandJob {
                        return [entries = std::move(args.files), out_dir = std::move(args.target)]() mutable {
                          // Brace initialization runs left to right, so convert_job gets its copy
                          // of out_dir before the report takes out_dir by move.
                          ConvertReport report{convert_job(std::move(entries), out_dir), std::move(out_dir)};
                          return CommandAnswer{true, to_json(report)};
                        };
                      });
}

}  // namespace vestrim::app
