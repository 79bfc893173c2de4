#pragma once

// The panic guard around the engine's entry points. Whatever escapes an
// engine call (an exception, std::bad_alloc included) becomes `Panicked`, so
// one bad input never takes the window application down.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "lib/engine.h"
#include "lib/log_sink.h"

namespace vestrim::app {

// The outcome of one guarded engine call.
struct EngineOutcome {
  enum class Kind : std::uint8_t {
    Done,      // the engine returned its report (its counts are not used here)
    Failed,    // the engine returned an error: `error` holds it
    Panicked,  // the call ended without a result; whatever it carried is dropped
  };
  Kind kind = Kind::Panicked;
  lib::RunError error;
};

// Runs `call` (returning lib::RunOutcome) and turns anything that escapes it
// into Panicked.
template <class Call>
[[nodiscard]] EngineOutcome guard_engine_call(Call&& call) noexcept {
  try {
    lib::RunOutcome outcome = std::forward<Call>(call)();
    if (auto* error = std::get_if<lib::RunError>(&outcome)) {
      return EngineOutcome{EngineOutcome::Kind::Failed, std::move(*error)};
    }
    return EngineOutcome{EngineOutcome::Kind::Done, {}};
  } catch (...) {
    return EngineOutcome{};
  }
}

// The log of an engine call as the page shows it: read as lossy UTF-8, then
// trimmed of White_Space at both ends.
[[nodiscard]] std::string log_text(const lib::MemoryLog& log);

// For tests only: a hook called inside the guard just before each engine
// call, once per input path, with the call's log. It lets a test make an
// engine call throw, write to its log or wait. Null, and so without effect,
// unless a test sets it.
using EngineCallHook = void (*)(std::string_view input, lib::LogSink& log);
void set_engine_call_hook_for_testing(EngineCallHook hook);
void call_engine_hook(std::string_view input, lib::LogSink& log);

}  // namespace vestrim::app
