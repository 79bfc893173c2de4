/*
 * Opens files, folders and addresses through the desktop, asynchronously, and reports each outcome
 * through an OpenerDone. Revealing an item carries a heap Reveal through g_bus_get, on_bus, the
 * ShowItems call and on_show_items; each step takes ownership in a unique_ptr and releases it to
 * the next. A failure at the bus or at the call falls back to open_parent_folder. launch_uri is
 * the shared path to the default handler for that fallback, open_url and open_path, and invalid
 * input is answered synchronously before anything asynchronous starts.
 */
#include "window/opener.h"

#include <gio/gio.h>

#include <fmt/format.h>

#include <memory>

#include "base/text.h"

namespace vestrim::window {
namespace {

constexpr char kFileManagerName[] = "org.freedesktop.FileManager1";
constexpr char kFileManagerPath[] = "/org/freedesktop/FileManager1";
// How long the file manager may take to answer ShowItems before the folder
// is opened the other way.
constexpr int kFileManagerTimeoutMs = 10000;

// Holds what the reveal chain needs across callbacks. show_items_error keeps the first failure so
// that a failing fallback can report both errors.
struct Reveal {
  std::string path;
  std::string uri;
  std::string parent_uri;
  std::string show_items_error;
  OpenerDone done;
};

// Returns the error's message and frees the error, so the error must be non-null and must not be
// used or freed afterwards. For remote D-Bus errors the remote error name prefix is stripped
// first.
std::string error_text(GError* error) {
  if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
  std::string text = error->message;
  g_error_free(error);
  return text;
}

// The std::function is boxed on the heap because the GIO callback carries only a gpointer; the
// callback deletes the box after its single call. `finished` receives null on success, or
// otherwise the error, which it is then responsible for freeing.
void launch_uri(const std::string& uri, std::function<void(GError*)> finished) {
  using Finished = std::function<void(GError*)>;
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Finished> callback(static_cast<Finished*>(data));
        GError* error = nullptr;
        g_app_info_launch_default_for_uri_finish(result, &error);
        (*callback)(error);
      },
      new Finished(std::move(finished)));
}

void open_parent_folder(std::unique_ptr<Reveal> reveal) {
  const std::string parent_uri = reveal->parent_uri;
  // std::function requires a copyable callable, so the move-only Reveal is turned into a
  // shared_ptr before it is captured.
  launch_uri(parent_uri, [reveal = std::shared_ptr<Reveal>(std::move(reveal))](GError* error) {
    if (error == nullptr) {
      reveal->done(Status{});
      return;
    }
    // The two failures are joined as "ShowItems failure; launch failure".
    reveal->done(Error{fmt::format("{}; {}", reveal->show_items_error, error_text(error))});
  });
}

void on_show_items(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply != nullptr) {
    g_variant_unref(reply);
    reveal->done(Status{});
    return;
  }
  reveal->show_items_error = error_text(error);
  open_parent_folder(std::move(reveal));
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus == nullptr) {
    reveal->show_items_error = error_text(error);
    open_parent_folder(std::move(reveal));
    return;
  }
  // "^as" takes a null-terminated string array, hence the trailing nullptr; the second argument of
  // the call is passed as an empty string.
  const gchar* uris[] = {reveal->uri.c_str(), nullptr};
  g_dbus_connection_call(bus, kFileManagerName, kFileManagerPath, kFileManagerName, "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                         kFileManagerTimeoutMs, nullptr, on_show_items, reveal.release());
  // The connection reference from g_bus_get_finish is dropped once the call has been started.
  g_object_unref(bus);
}

// True when url starts with scheme in any letter case and is followed by ':'. "HTTPS:x" matches
// "https", but "https:x" does not match "http" because its fifth character is 's', and a bare
// "tel" fails the size check.
bool has_scheme(std::string_view url, std::string_view scheme) {
  return url.size() > scheme.size() && ascii_iequals(url.substr(0, scheme.size()), scheme) &&
         url[scheme.size()] == ':';
}

}  // namespace

void reveal_item_in_dir(const std::string& path, OpenerDone done) {
  // An empty, relative or missing path is answered at once with an error, before any bus work.
  if (path.empty() || !g_path_is_absolute(path.c_str())) {
    done(Error{fmt::format("{}: not an absolute path", path)});
    return;
  }
  GFile* file = g_file_new_for_path(path.c_str());
  if (!g_file_query_exists(file, nullptr)) {
    g_object_unref(file);
    done(Error{fmt::format("{}: no such file or folder", path)});
    return;
  }
  auto reveal = std::make_unique<Reveal>();
  reveal->path = path;
  gchar* uri = g_file_get_uri(file);
  reveal->uri = uri;
  g_free(uri);
  GFile* parent = g_file_get_parent(file);
  gchar* parent_uri = g_file_get_uri(parent != nullptr ? parent : file);
  reveal->parent_uri = parent_uri;
  g_free(parent_uri);
  if (parent != nullptr) g_object_unref(parent);
  g_object_unref(file);
  reveal->done = std::move(done);
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, reveal.release());
}

bool is_openable_url(std::string_view url) {
  return has_scheme(url, "http") || has_scheme(url, "https") || has_scheme(url, "mailto") || has_scheme(url, "tel");
}

void open_url(const std::string& url, OpenerDone done) {
  if (!is_openable_url(url)) {
    done(Error{fmt::format("{}: only web, mail and telephone addresses are opened", url)});
    return;
  }
  launch_uri(url, [done = std::move(done)](GError* error) {
    done(error == nullptr ? Status{} : Status{Error{error_text(error)}});
  });
}

// The path is converted to a file URI and handed to the default handler; any failure comes back
// from the launch.
void open_path(const std::string& path, OpenerDone done) {
  GFile* file = g_file_new_for_path(path.c_str());
  gchar* uri = g_file_get_uri(file);
  g_object_unref(file);
  const std::string text = uri;
  g_free(uri);
  launch_uri(text, [done = std::move(done)](GError* error) {
    done(error == nullptr ? Status{} : Status{Error{error_text(error)}});
  });
}

}  // namespace vestrim::window
