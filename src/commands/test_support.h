#pragma once

// For tests: drives `dispatch_command` on the default main context of the
// test's thread, as the window's bridge would, and records every reply.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/dispatch.h"
#include "commands/engine_guard.h"

namespace vestrim::app::testing {

// A limit against a hung test, far above what any call here needs: it makes
// a hang fail instead of blocking the suite. It measures nothing.
inline constexpr guint kHangGuardSeconds = 120;

// The replies of one dispatched call.
struct Call {
  std::vector<CommandAnswer> answers;
  std::vector<std::thread::id> reply_threads;
  bool handled = false;
};

// Runs the default main context until `done` holds or the hang guard fires,
// then lets every pending source run, so that a second reply would show.
// Returns false when the guard fired.
template <class Done>
bool run_main_loop_until(Done done) {
  bool hung = false;
  const guint guard = g_timeout_add_seconds(
      kHangGuardSeconds,
      [](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return G_SOURCE_REMOVE;
      },
      &hung);
  while (!done() && !hung) g_main_context_iteration(nullptr, TRUE);
  if (!hung) g_source_remove(guard);
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  return !hung;
}

// Dispatches a call whose replies land in the returned record.
inline std::shared_ptr<Call> dispatch(std::string command, std::string args_json) {
  auto call = std::make_shared<Call>();
  CommandInvocation invocation{std::move(command), std::move(args_json), [call](CommandAnswer answer) {
                                 call->answers.push_back(std::move(answer));
                                 call->reply_threads.push_back(std::this_thread::get_id());
                               }};
  call->handled = dispatch_command(std::move(invocation));
  EXPECT_TRUE(call->answers.empty()) << "answered from inside dispatch_command";
  return call;
}

// Dispatches one call, runs the main loop until it answers and checks that it
// answered exactly once, on this thread.
inline CommandAnswer invoke(std::string command, std::string args_json) {
  auto call = dispatch(std::move(command), std::move(args_json));
  EXPECT_TRUE(call->handled);
  if (!call->handled) return {};
  EXPECT_TRUE(run_main_loop_until([&] { return !call->answers.empty(); })) << "no answer";
  EXPECT_EQ(call->answers.size(), 1u);
  if (call->answers.empty()) return {};
  EXPECT_EQ(call->reply_threads.front(), std::this_thread::get_id());
  return call->answers.front();
}

// The JSON arguments of a page command: `files`, then the output path under
// `target_key`.
inline std::string files_args(const std::vector<std::string>& files, std::string_view target_key,
                              const std::string& target) {
  nlohmann::ordered_json args = {{"files", files}};
  args[std::string(target_key)] = target;
  return args.dump();
}
inline std::string convert_args(const std::vector<std::string>& files, const std::string& out_dir) {
  return files_args(files, "outDir", out_dir);
}
inline std::string combine_args(const std::vector<std::string>& files, const std::string& out_file) {
  return files_args(files, "outFile", out_file);
}

// An engine hook that only counts the engine calls about to be made.
inline std::atomic<int> engine_calls{0};
inline void counting_hook(std::string_view, lib::LogSink&) { ++engine_calls; }

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

inline bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Resets the engine hook whatever a test did with it.
class CommandTest : public ::testing::Test {
 protected:
  void TearDown() override { set_engine_call_hook_for_testing(nullptr); }
};

// A small RFC 5322 message.
inline std::string eml(std::string_view subject) {
  return "From: Ada <ada@example.org>\nTo: Grace <grace@example.net>\nDate: Tue, 3 Mar 2020 10:00:00 +0000\n"
         "Subject: " + std::string(subject) + "\nContent-Type: text/plain; charset=utf-8\n\nHello " +
         std::string(subject) + ".\n";
}

}  // namespace vestrim::app::testing
