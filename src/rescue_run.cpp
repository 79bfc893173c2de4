#include "rescue_run.h"

#include <csignal>
#include <cstdio>
#include <variant>

#include "lib/engine.h"

namespace vestrim::app {
namespace {

void print_error_line(std::string_view text) {
  (void)std::fwrite(text.data(), 1, text.size(), stderr);
  (void)std::fputc('\n', stderr);
  (void)std::fflush(stderr);
}

}  // namespace

std::vector<std::string_view> rescue_args(std::span<const std::string> args) {
  std::vector<std::string_view> rest;
  for (const auto& arg : args) {
    if (arg != kRescueOption) rest.emplace_back(arg);
  }
  return rest;
}

int rescue_run(std::span<const std::string> args) {
  const std::vector<std::string_view> rest = rescue_args(args);
  if (rest.size() < 2) {
    print_error_line(kRescueUsage);
    return 2;
  }
  // Progress goes to standard output; when its reader goes away (a pipe into
  // `head`, say) the writes fail quietly instead of killing the run.
  (void)std::signal(SIGPIPE, SIG_IGN);
  lib::StreamLog log(stdout);
  const lib::RunOutcome outcome = lib::run(rest[0], rest[1], log);
  if (std::holds_alternative<lib::RunReport>(outcome)) return 0;
  const auto& error = std::get<lib::RunError>(outcome);
  print_error_line(error.message);
  return error.kind == lib::RunError::Kind::NothingWritten ? 3 : 2;
}

}  // namespace vestrim::app
