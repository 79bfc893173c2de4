/*
 * Holds helpers for the test build of the shell. parse_test_options reads three flags from the
 * arguments. ScriptedDialogs logs each dialog request as one JSON line and answers the n-th
 * request with the n-th element of a JSON script, which it re-reads on every request and answers
 * from an idle callback. allow_automation enables WebDriver sessions on a context and gives each
 * session the view held in the pointed-to slot at the moment the session asks.
 */
#include "window/test_support.h"

#include <cstdio>
#include <fstream>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vestrim::window {
namespace {

// Returns the text after name, or empty when arg does not start with name or has nothing after it,
// so "--dialog-script=" alone leaves the option unset.
std::string option_value(const std::string& arg, std::string_view name) {
  return arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 ? arg.substr(name.size()) : "";
}

using Json = nlohmann::json;

std::string request_json(const DialogRequest& request) {
  static constexpr const char* kKinds[] = {"open", "save", "message"};
  Json filters = Json::array();
  for (const auto& filter : request.filters) filters.push_back({{"name", filter.name}, {"extensions", filter.extensions}});
  // The kind's name is found by indexing kKinds with the enum's numeric value.
  const Json object = {{"kind", kKinds[static_cast<int>(request.kind)]},
                       {"directory", request.directory},
                       {"multiple", request.multiple},
                       {"title", request.title},
                       {"defaultPath", request.default_path},
                       {"filters", filters}};
  // The request is written on one line, and invalid UTF-8 in titles or paths is replaced rather
  // than thrown on.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A missing file, unparsable JSON (parsed without exceptions, so it is not an array), an index
// past the end, or a null or other non-string, non-array element all answer nullopt, as a cancel
// would. With the script ["a", null, ["b", 3]] the answers are {"a"}, then nullopt, then {"b"}.
// Non-strings inside an array are dropped, and an empty array answers an empty list rather than
// nullopt.
std::optional<std::vector<std::string>> scripted_answer(const std::string& script_path, size_t index) {
  std::ifstream in(script_path, std::ios::binary);
  if (!in) return std::nullopt;
  const Json script = Json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!script.is_array() || index >= script.size()) return std::nullopt;
  const Json& item = script[index];
  if (item.is_string()) return std::vector<std::string>{item.get<std::string>()};
  if (!item.is_array()) return std::nullopt;
  std::vector<std::string> paths;
  for (const auto& path : item) {
    if (path.is_string()) paths.push_back(path.get<std::string>());
  }
  return paths;
}

class ScriptedDialogs final : public DialogBackend {
 public:
  ScriptedDialogs(std::string script_path, std::string log_path)
      : script_path_(std::move(script_path)), log_path_(std::move(log_path)) {}

  void show(GtkWindow*, DialogRequest request, DialogAnswer answer) override {
    if (!log_path_.empty()) {
      // The log is opened in append mode for each request, so lines accumulate across runs; a log
      // that cannot be opened is skipped silently.
      if (std::FILE* log = std::fopen(log_path_.c_str(), "a")) {
        std::fputs((request_json(request) + "\n").c_str(), log);
        std::fclose(log);
      }
    }
    // asked_ advances on every request, so each script element is used exactly once, even when it
    // cancels.
    auto result = scripted_answer(script_path_, asked_++);
    // Answer later, from the main loop, as a real dialog would.
    using Pending = std::pair<DialogAnswer, std::optional<std::vector<std::string>>>;
    g_idle_add_once(
        [](gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          pending->first(std::move(pending->second));
        },
        new Pending(std::move(answer), std::move(result)));
  }

 private:
  std::string script_path_;
  std::string log_path_;
  size_t asked_ = 0;
};

}  // namespace

TestOptions parse_test_options(std::span<const std::string> args) {
  TestOptions options;
  for (const auto& arg : args) {
    if (arg == "--automation") options.automation = true;
    if (auto value = option_value(arg, "--dialog-script="); !value.empty()) options.dialog_script = value;
    if (auto value = option_value(arg, "--dialog-log="); !value.empty()) options.dialog_log = value;
  }
  return options;
}

void allow_automation(WebKitWebContext* context, WebKitWebView* const* view, const AppIdentity& identity) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // Session is heap-allocated and freed by the closure's destroy notify when the handler is
  // disconnected.
  struct Session {
    WebKitWebView* const* view;
    std::string name;
    std::string version;
  };
  g_signal_connect_data(
      context, "automation-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
        auto* state = static_cast<Session*>(data);
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, state->name.c_str());
        webkit_application_info_set_version(info, 0, 1, 3);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view",
                         G_CALLBACK(+[](WebKitAutomationSession*, gpointer shown) -> WebKitWebView* {
                           // The view is read through the pointer only when WebDriver asks for it,
                           // so it may be set after allow_automation returns.
                           return *static_cast<WebKitWebView* const*>(shown);
                         }),
                         const_cast<WebKitWebView**>(state->view));
      }),
      new Session{view, identity.package_name, identity.version},
      [](gpointer data, GClosure*) { delete static_cast<Session*>(data); }, GConnectFlags{});
}

std::unique_ptr<DialogBackend> make_scripted_dialogs(std::string script_path, std::string log_path) {
  return std::make_unique<ScriptedDialogs>(std::move(script_path), std::move(log_path));
}

}  // namespace vestrim::window
