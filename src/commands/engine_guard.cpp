/*
 * Keeps the test-only engine hook in an atomic pointer, so pool threads can read it while a test
 * sets it. Also turns a MemoryLog into the text the page shows.
 */
#include "commands/engine_guard.h"

#include <atomic>

#include "base/text.h"
#include "base/utf8.h"

namespace vestrim::app {
namespace {

std::atomic<EngineCallHook> engine_call_hook{nullptr};

}  // namespace

std::string log_text(const lib::MemoryLog& log) {
  return std::string(trim_white_space(lossy_utf8(log.text())));
}

void set_engine_call_hook_for_testing(EngineCallHook hook) { engine_call_hook.store(hook); }

void call_engine_hook(std::string_view input, lib::LogSink& log) {
  if (const EngineCallHook hook = engine_call_hook.load()) hook(input, log);
}

}  // namespace vestrim::app
