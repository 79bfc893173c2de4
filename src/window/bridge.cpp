/*
 * Receives page script messages through a WebKit message handler with reply and routes each one. A
 * cmd containing a dot is split into service and operation, checked with is_permitted for this
 * window's label and run by run_service; any other cmd goes to dispatch_command as JSON text. Each
 * message gets a shared PageReply that every route answers through. BridgeTarget keeps weak
 * references to these replies, so drop_unanswered_calls can settle the ones still pending when the
 * window goes.
 */
#include "window/bridge.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "commands/dispatch.h"
#include "window/limits.h"
#include "window/opener.h"

namespace vestrim::window {

// The one answer of a page call. Answers at most once; a second answer, or
// one after the call was dropped, is dropped.
//
// An answer's values live in the script context WebKit reads the page's
// messages into, which WebKit lets go of once it has been idle for a while.
// A call that runs longer, a large combination say, keeps the context for its
// answer. A call whose page has gone lets go of it when the page goes (drop),
// so that an answer coming later neither builds values for no page nor is
// what ends the context.
class PageReply {
 public:
  // Takes its own references to the reply and to the script context, so both stay valid however
  // long the call runs; release hands them back exactly once.
  PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PageReply() { release(); }
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;

  void drop() {
    // Settled with an error, which needs no script context; left unanswered,
    // WebKit would make a context to answer a page that is not there.
    error("the window has closed");
    // After release, open() is false, so an answer from a command that finishes later is ignored
    // and builds no value.
    release();
  }

  void null() {
    if (open()) give(jsc_value_new_null(context_));
  }
  void string(const std::string& text) {
    if (open()) give(jsc_value_new_string(context_, text.c_str()));
  }
  // jsc_value_new_array_from_strv reads a null-terminated array of C strings, hence the trailing
  // nullptr; the pointers borrow from texts, which outlives the call.
  void strings(const std::vector<std::string>& texts) {
    if (!open()) return;
    std::vector<const char*> strv;
    for (const auto& text : texts) strv.push_back(text.c_str());
    strv.push_back(nullptr);
    give(jsc_value_new_array_from_strv(context_, strv.data()));
  }
  void json(const std::string& text) {
    if (!open()) return;
    // A null parse result is turned into an error, so the page's Promise still settles once.
    if (JSCValue* parsed = jsc_value_new_from_json(context_, text.c_str())) {
      give(parsed);
    } else {
      error("the command answered with malformed JSON");
    }
  }
  void error(const std::string& text) {
    if (!open()) return;
    webkit_script_message_reply_return_error_message(reply_, text.c_str());
    answered_ = true;
  }
  // An ok Status resolves the page's Promise with null; a failed one rejects it with the status's
  // message.
  void status(const Status& status) {
    if (status) {
      null();
    } else {
      error(status.error());
    }
  }

 private:
  // A reply is open until it has answered or been released; every public answer checks this first,
  // which is what makes a second answer a no-op.
  bool open() const { return reply_ != nullptr && !answered_; }
  void release() {
    if (reply_ == nullptr) return;
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
    reply_ = nullptr;
    context_ = nullptr;
  }
  // give takes over value: it is unreferenced after being handed to WebKit, so callers pass a
  // freshly made value and must not unref it.
  void give(JSCValue* value) {
    webkit_script_message_reply_return_value(reply_, value);
    answered_ = true;
    g_object_unref(value);
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool answered_ = false;
};

namespace {

using Reply = std::shared_ptr<PageReply>;

// The whole text of a string value. jsc_value_to_string gives a C string,
// which would end a text such as "convert\u0000" at its NUL; the bytes keep
// every character, so names are compared and paths taken whole.
std::string whole_text(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  if (bytes == nullptr) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data != nullptr ? data : "", data != nullptr ? size : 0);
  g_bytes_unref(bytes);
  return text;
}

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  // A missing holder, a holder that is not an object, or a property that is not a string all give
  // nullopt, so callers can tell an absent text from an empty one.
  if (object == nullptr || !jsc_value_is_object(object) || !jsc_value_object_has_property(object, name)) return std::nullopt;
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) text = whole_text(value);
  g_object_unref(value);
  return text;
}

bool bool_property(JSCValue* object, const char* name) {
  if (object == nullptr || !jsc_value_is_object(object) || !jsc_value_object_has_property(object, name)) return false;
  JSCValue* value = jsc_value_object_get_property(object, name);
  // Only a real boolean true counts; values such as 1 or "yes" read as false.
  const bool flag = jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  g_object_unref(value);
  return flag;
}

// The elements of an array property, at most kMaxArrayItems of them.
std::vector<JSCValue*> array_property(JSCValue* object, const char* name) {
  std::vector<JSCValue*> items;
  if (object == nullptr || !jsc_value_is_object(object) || !jsc_value_object_has_property(object, name)) return items;
  JSCValue* array = jsc_value_object_get_property(object, name);
  if (jsc_value_is_array(array)) {
    JSCValue* length_value = jsc_value_object_get_property(array, "length");
    // A negative length leaves the loop empty, and kMaxArrayItems caps a huge one, so a page
    // cannot make the shell read an unbounded number of elements.
    const gint32 length = jsc_value_to_int32(length_value);
    g_object_unref(length_value);
    for (gint32 i = 0; i < length && static_cast<size_t>(i) < kMaxArrayItems; ++i) {
      items.push_back(jsc_value_object_get_property_at_index(array, static_cast<guint>(i)));
    }
  }
  g_object_unref(array);
  return items;
}

std::vector<std::string> string_items(JSCValue* object, const char* name) {
  std::vector<std::string> texts;
  for (JSCValue* item : array_property(object, name)) {
    if (jsc_value_is_string(item)) texts.push_back(whole_text(item));
    g_object_unref(item);
  }
  return texts;
}

DialogRequest dialog_request(DialogKind kind, JSCValue* args) {
  DialogRequest request;
  request.kind = kind;
  request.directory = bool_property(args, "directory");
  request.multiple = bool_property(args, "multiple");
  request.title = string_property(args, "title").value_or("");
  request.default_path = string_property(args, "defaultPath").value_or("");
  request.message = string_property(args, "message").value_or("");
  for (JSCValue* filter : array_property(args, "filters")) {
    request.filters.push_back({string_property(filter, "name").value_or(""), string_items(filter, "extensions")});
    g_object_unref(filter);
  }
  return request;
}

void answer_dialog(const Reply& reply, DialogKind kind, bool multiple, std::optional<std::vector<std::string>> paths) {
  // A cancelled dialog, one that returned no paths, and every message dialog resolve with null.
  // Only a multi-select open answers with an array; all others answer with the first path as a
  // string.
  if (!paths || paths->empty() || kind == DialogKind::Message) {
    reply->null();
  } else if (multiple) {
    reply->strings(*paths);
  } else {
    reply->string(paths->front());
  }
}

void run_service(BridgeTarget* target, std::string_view service, std::string_view operation, JSCValue* args,
                 const Reply& reply) {
  if (service == "dialog" && (operation == "open" || operation == "save" || operation == "message")) {
    const DialogKind kind = operation == "open"   ? DialogKind::Open
                            : operation == "save" ? DialogKind::Save
                                                  : DialogKind::Message;
    DialogRequest request = dialog_request(kind, args);
    // Multiple selection holds only for opening files: a folder chooser or a save answers with one
    // path, e.g. {multiple: true, directory: true} gives a single string.
    const bool multiple = kind == DialogKind::Open && request.multiple && !request.directory;
    target->dialogs->show(target->window, std::move(request),
                          [reply, kind, multiple](std::optional<std::vector<std::string>> paths) {
                            answer_dialog(reply, kind, multiple, std::move(paths));
                          });
    return;
  }
  if (service == "opener") {
    auto done = [reply](Status status) { reply->status(status); };
    if (operation == "reveal_item_in_dir") {
      if (auto path = string_property(args, "path")) return reveal_item_in_dir(*path, done);
      return reply->error("opener.reveal_item_in_dir needs the text argument \"path\"");
    }
    if (operation == "open_url") {
      if (auto url = string_property(args, "url")) return open_url(*url, done);
      return reply->error("opener.open_url needs the text argument \"url\"");
    }
    // open_path is reached only if is_permitted granted it in on_message; the built-in permissions
    // do not list it, so that check refuses it first.
    if (operation == "open_path") {
      if (auto path = string_property(args, "path")) return open_path(*path, done);
      return reply->error("opener.open_path needs the text argument \"path\"");
    }
  }
  // Both names come from the page, so they pass through printable_utf8 before going into the error
  // text.
  reply->error(fmt::format("the shell has no operation {}.{}", printable_utf8(service), printable_utf8(operation)));
}

void run_command(BridgeTarget* target, const std::string& command, JSCValue* args, const Reply& reply) {
  // Absent or undefined args become the JSON text "{}", and so does a value that jsc_value_to_json
  // returns no text for, so every command receives JSON text.
  gchar* json = (args != nullptr && !jsc_value_is_undefined(args)) ? jsc_value_to_json(args, 0) : nullptr;
  app::CommandInvocation invocation;
  invocation.command = command;
  invocation.args_json = json != nullptr ? json : "{}";
  g_free(json);
  invocation.reply = [reply](app::CommandAnswer answer) {
    if (answer.ok) {
      reply->json(answer.text);
    } else {
      reply->error(answer.text);
    }
  };
  invocation.window = target->window;
  if (!app::dispatch_command(std::move(invocation))) {
    reply->error(fmt::format("no such command: {}", printable_utf8(command)));
  }
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* webkit_reply,
                    gpointer data) {
  auto* target = static_cast<BridgeTarget*>(data);
  // The PageReply is made before any validation, so every path, malformed messages included,
  // answers through it exactly once.
  auto reply = std::make_shared<PageReply>(webkit_reply, jsc_value_get_context(message));
  // Expired entries are pruned on each new message, so the list holds only calls that some pending
  // work still keeps alive.
  std::erase_if(target->calls, [](const std::weak_ptr<PageReply>& call) { return call.expired(); });
  target->calls.push_back(reply);
  const auto cmd = string_property(message, "cmd");
  if (!cmd || cmd->empty()) {
    reply->error("the bridge takes {cmd, args} with cmd a text");
    return TRUE;
  }
  JSCValue* args = jsc_value_object_has_property(message, "args") ? jsc_value_object_get_property(message, "args")
                                                                   : nullptr;
  // Only the first dot splits: "dialog.open" gives service "dialog" and operation "open", while
  // "a.b.c" gives operation "b.c", which matches no grant.
  const size_t dot = cmd->find('.');
  if (dot == std::string::npos) {
    run_command(target, *cmd, args, reply);
  } else {
    const std::string_view service = std::string_view(*cmd).substr(0, dot);
    const std::string_view operation = std::string_view(*cmd).substr(dot + 1);
    if (is_permitted(*target->config, target->window_label, service, operation)) {
      run_service(target, service, operation, args, reply);
    } else {
      reply->error(fmt::format("{} is not allowed in the window \"{}\"", printable_utf8(*cmd), target->window_label));
    }
  }
  if (args != nullptr) g_object_unref(args);
  // Returning TRUE tells WebKit that this handler takes the reply, which lets dialogs and commands
  // answer after this function returns.
  return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* manager, BridgeTarget* target) {
  // Registering with reply makes a postMessage to the kBridgeHandler handler return a Promise, and
  // the detailed signal name limits the connection to that one handler name.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandler, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), target);
}

void drop_unanswered_calls(BridgeTarget* target) {
  for (const auto& call : target->calls) {
    // lock() skips calls already destroyed. drop settles the rest with an error and releases their
    // context, and clearing the list ends the bridge's hold on them.
    if (const Reply reply = call.lock()) reply->drop();
  }
  target->calls.clear();
}

}  // namespace vestrim::window
