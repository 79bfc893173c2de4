#include "commands/command_task.h"

#include <exception>
#include <memory>
#include <utility>

#include <gio/gio.h>

namespace vestrim::app {
namespace {

// Waits on the main context for the task's result; owned by the task's
// callback, which frees it.
struct PendingAnswer {
  CommandReply reply;
  std::string failure_prefix;
};

void delete_answer(gpointer answer) { delete static_cast<CommandAnswer*>(answer); }
void delete_job(gpointer job) { delete static_cast<CommandJob*>(job); }

// On the main context: hands the result over to the reply, exactly once.
void deliver(GObject* /*source*/, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<PendingAnswer> pending(static_cast<PendingAnswer*>(data));
  GError* error = nullptr;
  std::unique_ptr<CommandAnswer> answer(
      static_cast<CommandAnswer*>(g_task_propagate_pointer(G_TASK(result), &error)));
  if (error != nullptr) {
    answer = std::make_unique<CommandAnswer>(CommandAnswer{false, pending->failure_prefix + error->message});
    g_error_free(error);
  }
  if (pending->reply) pending->reply(std::move(*answer));
}

// On a pool thread. Nothing may escape into GLib: a job that throws ends the
// task with an error instead.
void run_job(GTask* task, gpointer /*source*/, gpointer data, GCancellable* /*cancellable*/) {
  const CommandJob& job = *static_cast<CommandJob*>(data);
  try {
    g_task_return_pointer(task, new CommandAnswer(job()), delete_answer);
  } catch (const std::exception& failure) {
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", failure.what());
  } catch (...) {
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", "the job ended without a result");
  }
}

// A task whose callback runs on the calling thread's thread-default context.
GTask* new_task(CommandReply reply, std::string failure_prefix) {
  auto* pending = new PendingAnswer{std::move(reply), std::move(failure_prefix)};
  return g_task_new(nullptr, nullptr, deliver, pending);
}

}  // namespace

void run_command_job(CommandReply reply, CommandJob job, std::string failure_prefix) {
  GTask* task = new_task(std::move(reply), std::move(failure_prefix));
  g_task_set_task_data(task, new CommandJob(std::move(job)), delete_job);
  g_task_run_in_thread(task, run_job);
  g_object_unref(task);
}

void answer_later(CommandReply reply, CommandAnswer answer) {
  GTask* task = new_task(std::move(reply), {});
  // A task returned in the iteration that created it completes from an idle
  // source on its context, so the caller has returned by then.
  g_task_return_pointer(task, new CommandAnswer(std::move(answer)), delete_answer);
  g_object_unref(task);
}

}  // namespace vestrim::app
