// A stand-in for the desktop's file manager on a test's session bus: owns
// org.freedesktop.FileManager1, appends every URI it is asked to show to the
// file named by its argument, and prints "ready" once the name is its own.

#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace {

// Serves the file manager's ShowItems and ShowFolders calls on the session bus, writing one
// "method uri" line per URI. The object is registered when the bus connection arrives, before the
// name is acquired, so a caller that waits for "ready" finds it in place. The process runs until
// it loses the name or fails to get it.
constexpr char kIntrospection[] =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
    "<arg type='s' name='startup_id' direction='in'/></method>"
    "<method name='ShowFolders'><arg type='as' name='uris' direction='in'/>"
    "<arg type='s' name='startup_id' direction='in'/></method>"
    "</interface></node>";

// Set once in main before the loop starts, and read by on_call on each call.
std::string g_record_path;

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer) {
  GVariantIter* uris = nullptr;
  const gchar* startup_id = nullptr;
  // Both methods take (as s), so one format serves both; "&s" borrows the string, while the array
  // iterator is allocated and freed below.
  g_variant_get(parameters, "(as&s)", &uris, &startup_id);
  // Opening and closing the file per call means each line is on disk before the reply goes out.
  if (std::FILE* record = std::fopen(g_record_path.c_str(), "a")) {
    const gchar* uri = nullptr;
    while (g_variant_iter_next(uris, "&s", &uri)) std::fprintf(record, "%s %s\n", method, uri);
    std::fclose(record);
  }
  g_variant_iter_free(uris);
  // The empty reply is sent even if the record file could not be opened.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: file_manager_stand_in <record-file>\n", stderr);
    return 2;
  }
  g_record_path = argv[1];
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  struct Owner {
    GDBusNodeInfo* node;
    GMainLoop* loop;
  } owner{node, loop};
  g_bus_own_name(
      G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection* bus, const gchar*, gpointer data) {
        auto* self = static_cast<Owner*>(data);
        g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", self->node->interfaces[0], &vtable,
                                          nullptr, nullptr, nullptr);
      },
      +[](GDBusConnection*, const gchar*, gpointer) {
        std::puts("ready");
        std::fflush(stdout);
      },
      +[](GDBusConnection*, const gchar*, gpointer data) { g_main_loop_quit(static_cast<Owner*>(data)->loop); },
      &owner, nullptr);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  g_dbus_node_info_unref(node);
  return 1;
}
