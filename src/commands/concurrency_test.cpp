// The command runtime: engine work off the main thread, one answer per call
// on the main context, calls in flight together, a main loop that keeps
// running while a job works.

#include "commands/command_task.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/test_support.h"
#include "lib/test_temp_dir.h"

namespace vestrim::app {
namespace {

using testing::combine_args;
using testing::CommandTest;
using testing::convert_args;
using testing::eml;
using testing::run_main_loop_until;
using vestrim::testing::TempDir;
using vestrim::testing::write_file;

// How long a hook waits for its partner before giving up: a hang guard only;
// a test that needs it has already failed.
constexpr auto kRendezvousLimit = std::chrono::seconds(60);

std::mutex hook_mutex;
std::condition_variable hook_cv;
std::vector<std::thread::id> engine_threads;  // guarded by hook_mutex
int started = 0;                              // guarded by hook_mutex
bool all_started = false;                     // guarded by hook_mutex
bool main_loop_ran = false;                   // guarded by hook_mutex
bool job_saw_main_loop = false;               // guarded by hook_mutex

void reset_hook_state() {
  std::lock_guard lock(hook_mutex);
  engine_threads.clear();
  started = 0;
  all_started = false;
  main_loop_ran = false;
  job_saw_main_loop = false;
}

// Each engine call waits until two calls have started: the calls must be in
// flight at once, on two threads, for either to go on.
void rendezvous_hook(std::string_view, lib::LogSink&) {
  std::unique_lock lock(hook_mutex);
  engine_threads.push_back(std::this_thread::get_id());
  if (++started == 2) hook_cv.notify_all();
  if (hook_cv.wait_for(lock, kRendezvousLimit, [] { return started >= 2; })) all_started = true;
}

// The engine call does not end until the main loop has dispatched a timeout
// source: a slow conversion during which the window must stay responsive.
void wait_for_main_loop_hook(std::string_view, lib::LogSink&) {
  std::unique_lock lock(hook_mutex);
  engine_threads.push_back(std::this_thread::get_id());
  job_saw_main_loop = hook_cv.wait_for(lock, kRendezvousLimit, [] { return main_loop_ran; });
}

TEST_F(CommandTest, AConvertAndACombineInFlightAtOnceEachAnswerOnce) {
  TempDir dir;
  write_file(dir / "first.eml", eml("First"));
  write_file(dir / "second.eml", eml("Second"));
  reset_hook_state();
  set_engine_call_hook_for_testing(rendezvous_hook);

  auto first = testing::dispatch("convert", convert_args({(dir / "first.eml").string()}, (dir / "out1").string()));
  auto second = testing::dispatch("combine", combine_args({(dir / "second.eml").string()}, (dir / "out2").string()));
  ASSERT_TRUE(first->handled);
  ASSERT_TRUE(second->handled);
  ASSERT_TRUE(run_main_loop_until([&] { return !first->answers.empty() && !second->answers.empty(); }));

  std::lock_guard lock(hook_mutex);
  EXPECT_TRUE(all_started) << "the second call's engine work did not start while the first one's ran";
  ASSERT_EQ(engine_threads.size(), 2u);
  EXPECT_NE(engine_threads[0], engine_threads[1]);
  for (const auto& id : engine_threads) EXPECT_NE(id, std::this_thread::get_id()) << "engine ran on the main thread";
  for (const auto* call : {first.get(), second.get()}) {
    ASSERT_EQ(call->answers.size(), 1u);
    EXPECT_TRUE(call->answers[0].ok) << call->answers[0].text;
    EXPECT_EQ(call->reply_threads[0], std::this_thread::get_id());
  }
  EXPECT_NE(first->answers[0].text.find("first.eml"), std::string::npos);
  EXPECT_NE(second->answers[0].text.find("second.eml: -> section 1"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "out2.pdf"));
}

TEST_F(CommandTest, TheMainLoopKeepsRunningDuringASlowConversion) {
  TempDir dir;
  write_file(dir / "slow.eml", eml("Slow"));
  reset_hook_state();
  set_engine_call_hook_for_testing(wait_for_main_loop_hook);

  auto call = testing::dispatch("convert", convert_args({(dir / "slow.eml").string()}, (dir / "out").string()));
  ASSERT_TRUE(call->handled);
  struct Timeout {
    std::thread::id thread;
    bool answered_before = false;
    testing::Call* call;
  } timeout{{}, false, call.get()};
  g_timeout_add(
      1,
      [](gpointer data) -> gboolean {
        auto* t = static_cast<Timeout*>(data);
        t->thread = std::this_thread::get_id();
        t->answered_before = !t->call->answers.empty();
        {
          std::lock_guard lock(hook_mutex);
          main_loop_ran = true;
        }
        hook_cv.notify_all();
        return G_SOURCE_REMOVE;
      },
      &timeout);
  ASSERT_TRUE(run_main_loop_until([&] { return !call->answers.empty(); }));

  std::lock_guard lock(hook_mutex);
  EXPECT_TRUE(job_saw_main_loop) << "the timeout source did not fire while the conversion ran";
  EXPECT_FALSE(timeout.answered_before);
  EXPECT_EQ(timeout.thread, std::this_thread::get_id());
  ASSERT_EQ(engine_threads.size(), 1u);
  EXPECT_NE(engine_threads[0], std::this_thread::get_id());
  ASSERT_EQ(call->answers.size(), 1u);
  EXPECT_TRUE(call->answers[0].ok) << call->answers[0].text;
}

TEST_F(CommandTest, AJobThatDoesNotCompleteIsRefusedWithTheRuntimesDescription) {
  struct Row {
    const char* name;
    CommandJob job;
    const char* answer;
  };
  const Row rows[] = {
      {"exception", [] () -> CommandAnswer { throw std::runtime_error("out of luck"); },
       "conversion task failed: out of luck"},
      {"not an exception", [] () -> CommandAnswer { throw 7; },
       "conversion task failed: the job ended without a result"},
      {"completes", [] { return CommandAnswer{true, "{}"}; }, "{}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<CommandAnswer> answers;
    run_command_job([&](CommandAnswer answer) { answers.push_back(std::move(answer)); }, row.job,
                    "conversion task failed: ");
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(run_main_loop_until([&] { return !answers.empty(); }));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, row.answer);
  }
}

}  // namespace
}  // namespace vestrim::app
