/*
 * Runs the program's single window. run_window_app builds the configuration, picks the window
 * labelled "main", opens GTK, derives the content security policy from that page's inline scripts,
 * chooses the dialog backend and runs a GtkApplication. on_activate builds the window and its web
 * view on the first activation and only presents the window afterwards. Shell is the state shared
 * by all callbacks; it lives in run_window_app until the main loop has ended, and the web context
 * it holds is released only then.
 */
#include "window/window_app.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "window/app_config.h"
#include "window/bridge.h"
#include "window/dialogs.h"
#include "window/page_files.h"
#include "window/page_scheme.h"

#ifdef VESTRIM_TEST_BUILD
#include "window/test_support.h"
#endif

namespace vestrim::window {
namespace {

struct Shell {
  AppConfig config;
  // Points into config.windows, so config must not change after this is set.
  const WindowConfig* window_config = nullptr;
  std::string policy;
  std::unique_ptr<DialogBackend> dialogs;
  // Its window field also marks whether the window exists; the destroy handler clears it.
  BridgeTarget bridge;
  bool automation = false;
  // Held until the main loop has stopped, not only by the view: the context
  // owns a WebDriver session's automation state. Ended with the view, it
  // would free the session's channel while WebKit's answer to the driver's
  // "close the window" still waits on the main loop, and that answer would
  // then be sent through freed memory.
  WebKitWebContext* web_context = nullptr;
  WebKitWebView* view = nullptr;
};

void report_failure(const std::string& cause) {
  std::fputs(fmt::format("error while running Vestrim: {}\n", cause).c_str(), stderr);
}

// The view may show the page's own files and nothing else; a link that
// tried to leave is the opener script's to hand to the default handler.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // Responses are left to WebKit's default handling; only navigation decisions are made here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // New-window actions and navigation to anything outside the page are ignored. Returning TRUE
  // tells WebKit the decision has been made.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr && is_page_uri(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// Sets the themed icon name and, when the bundled 128x128 PNG exists and decodes, that image as
// well; otherwise only the name is set.
void set_window_icon(GtkWindow* window, const std::string& icon_name) {
  gtk_window_set_icon_name(window, icon_name.c_str());
  GBytes* png = icon_file("128x128.png");
  if (png == nullptr) return;
  GInputStream* stream = g_memory_input_stream_new_from_bytes(png);
  if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr)) {
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
  }
  g_object_unref(stream);
  g_bytes_unref(png);
}

WebKitWebView* make_view(Shell& shell) {
  // Ephemeral: the page keeps no cache, cookies or storage between runs.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  // Shell keeps the creation reference taken here, and run_window_app drops it after the main
  // loop.
  shell.web_context = context;
  // The scheme copies the policy at this point, so the policy must be computed before the first
  // activation.
  register_page_scheme(context, shell.policy);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  install_bridge(content, &shell.bridge);
#ifdef VESTRIM_TEST_BUILD
  // Receives &shell.view rather than the view itself, because the view does not exist yet and is
  // stored two steps later.
  if (shell.automation) allow_automation(context, &shell.view, shell.config.identity);
#endif
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "is-controlled-by-automation", shell.automation, nullptr));
  shell.view = view;
  // The view holds the content manager, so the creation reference is dropped.
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  return view;
}

void on_activate(GtkApplication* app, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  // Later activations only raise the existing window.
  if (shell.bridge.window != nullptr) {
    gtk_window_present(shell.bridge.window);
    return;
  }
  const WindowConfig& config = *shell.window_config;
  GtkWidget* window = gtk_application_window_new(app);
  GtkWindow* gtk_window = GTK_WINDOW(window);
  gtk_window_set_title(gtk_window, config.title.c_str());
  gtk_window_set_default_size(gtk_window, config.width, config.height);
  GdkGeometry minimum{};
  minimum.min_width = config.min_width;
  minimum.min_height = config.min_height;
  // Only a minimum size is hinted; the configured default size is just the starting size.
  gtk_window_set_geometry_hints(gtk_window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
  if (config.centred) gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(gtk_window, config.resizable);
  gtk_window_set_decorated(gtk_window, config.decorated);
  set_window_icon(gtk_window, shell.config.identity.identifier);
  shell.bridge.window = gtk_window;
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer state) {
                     BridgeTarget& bridge = static_cast<Shell*>(state)->bridge;
                     bridge.window = nullptr;
                     // Calls still waiting for an answer are dropped once the window is gone.
                     drop_unanswered_calls(&bridge);
                   }),
                   &shell);

  WebKitWebView* view = make_view(shell);
  // window.close() from the page, or WebDriver closing its window.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // The page is loaded through the page scheme, which is the only place on_decide_policy lets the
  // view go.
  webkit_web_view_load_uri(view, page_uri(config.page).c_str());
  gtk_widget_show_all(window);
  if (config.focused) gtk_window_present(gtk_window);
}

}  // namespace

// Returns kShellFailureStatus when any step fails and 0 otherwise. Shell lives on the heap because
// its address is handed to GTK callbacks and must stay fixed.
int run_window_app(std::span<const std::string> args) {
  auto shell = std::make_unique<Shell>();
  auto config = build_app_config();
  if (!config) {
    std::fputs(fmt::format("vestrim: cannot build the application configuration: {}\n", config.error()).c_str(),
               stderr);
    return kShellFailureStatus;
  }
  shell->config = std::move(config).value();
  // There is no break, so if several windows are labelled "main" the last one is used.
  for (const auto& window : shell->config.windows) {
    if (window.label == "main") shell->window_config = &window;
  }
  if (shell->window_config == nullptr) {
    std::fputs("vestrim: cannot build the application configuration: it has no window \"main\"\n", stderr);
    return kShellFailureStatus;
  }

  g_set_prgname(shell->config.identity.identifier.c_str());
  g_set_application_name(shell->config.identity.product_name.c_str());
  // GTK gets no command-line arguments, and a failure here means no display could be opened.
  if (!gtk_init_check(nullptr, nullptr)) {
    report_failure("cannot open a display: no X11 or Wayland display is reachable");
    return kShellFailureStatus;
  }

  GBytes* page = page_file(shell->window_config->page);
  if (page == nullptr) {
    report_failure(fmt::format("the page \"{}\" is not built into the program", shell->window_config->page));
    return kShellFailureStatus;
  }
  gsize page_size = 0;
  const auto* page_bytes = static_cast<const char*>(g_bytes_get_data(page, &page_size));
  // The policy lists a hash for every inline script of the page, computed once from the bundled
  // bytes.
  shell->policy = policy_text(shell->config, inline_script_hashes(std::string_view(page_bytes, page_size)));
  g_bytes_unref(page);

#ifdef VESTRIM_TEST_BUILD
  const TestOptions options = parse_test_options(args);
  shell->automation = options.automation;
  if (!options.dialog_script.empty() || !options.dialog_log.empty()) {
    shell->dialogs = make_scripted_dialogs(options.dialog_script, options.dialog_log);
  }
#else
  (void)args;
#endif
  // Release builds always use GTK dialogs; test builds use the scripted backend when either dialog
  // option is given.
  if (!shell->dialogs) shell->dialogs = make_gtk_dialogs();
  shell->bridge.config = &shell->config;
  shell->bridge.window_label = shell->window_config->label;
  shell->bridge.dialogs = shell->dialogs.get();

  // Every start is a window of its own: a second start does not hand over
  // to a running one.
  GtkApplication* app =
      gtk_application_new(shell->config.identity.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), shell.get());
  // No arguments are forwarded, so GApplication sees an empty command line.
  const int status = g_application_run(G_APPLICATION(app), 0, nullptr);
  g_object_unref(app);
  // The context is null when the window was never activated.
  if (shell->web_context != nullptr) g_object_unref(shell->web_context);
  if (status != 0) {
    report_failure(fmt::format("the application ended with status {}", status));
    return kShellFailureStatus;
  }
  return 0;
}

}  // namespace vestrim::window
