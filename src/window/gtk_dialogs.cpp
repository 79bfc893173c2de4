// GTK's native file chooser behind the dialog service.

#include "window/dialogs.h"

#include <utility>

namespace vestrim::window {
namespace {

// Ties one dialog's request to its answer callback. It is heap-allocated when the dialog is shown
// and deleted by the response handler, so the answer outlives the call that showed the dialog.
struct Pending {
  DialogRequest request;
  DialogAnswer answer;
};

// Collects the local paths of the chosen files. An item with no local path (g_file_get_path
// returns null) is skipped, so the result can be shorter than the selection, or empty.
std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_files(chooser);
  for (GSList* item = files; item != nullptr; item = item->next) {
    if (gchar* path = g_file_get_path(G_FILE(item->data))) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  // The caller of gtk_file_chooser_get_files owns both the list and each GFile in it, so both are
  // released here.
  g_slist_free_full(files, g_object_unref);
  return paths;
}

// Adds one GTK filter per FileFilter that matches any of its extensions. Each extension is
// appended after "*.", so extensions are expected without a leading dot.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      // GTK's patterns are case-sensitive; "*.[eE][mM][lL]" takes every case.
      std::string pattern = "*.";
      for (char c : extension) {
        const char lower = g_ascii_tolower(c);
        const char upper = g_ascii_toupper(c);
        // Characters without case are copied as they are, so "mp3" becomes "*.[mM][pP]3".
        if (lower == upper) {
          pattern += c;
        } else {
          pattern += std::string("[") + lower + upper + "]";
        }
      }
      gtk_file_filter_add_pattern(gtk_filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

// Answers with paths only when the response is Accept and at least one local path was chosen; any
// other response, or an accept with no usable path, answers std::nullopt. The dialog is destroyed
// and its creation reference dropped before the answer runs, and the unique_ptr frees the Pending
// when the handler returns.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  std::optional<std::vector<std::string>> result;
  if (response == GTK_RESPONSE_ACCEPT) {
    auto paths = chosen_paths(GTK_FILE_CHOOSER(dialog));
    if (!paths.empty()) result = std::move(paths);
  }
  gtk_native_dialog_destroy(dialog);
  g_object_unref(dialog);
  pending->answer(std::move(result));
}

void show_file_chooser(GtkWindow* parent, DialogRequest request, DialogAnswer answer) {
  const bool save = request.kind == DialogKind::Save;
  // Save takes precedence over directory, so a save request with directory set still gets a save
  // chooser.
  const GtkFileChooserAction action = save                ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = request.title;
  // An empty title falls back to one that matches the action.
  if (title.empty()) title = save ? "Save" : request.directory ? "Choose a folder" : "Open";
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title.c_str(), parent, action, save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // Multiple selection applies only when opening files, never when saving or choosing a folder.
  gtk_file_chooser_set_select_multiple(chooser, !save && !request.directory && request.multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // Folder choosers get no filters.
  if (!request.directory) add_filters(chooser, request.filters);
  if (!request.default_path.empty()) {
    // For saving, the default path is split into a folder and a suggested name:
    // "/home/u/report.pdf" starts in "/home/u" with "report.pdf" filled in, while a relative
    // "report.pdf" sets only the name.
    if (save) {
      gchar* folder = g_path_get_dirname(request.default_path.c_str());
      gchar* name = g_path_get_basename(request.default_path.c_str());
      if (g_path_is_absolute(request.default_path.c_str())) gtk_file_chooser_set_current_folder(chooser, folder);
      gtk_file_chooser_set_current_name(chooser, name);
      g_free(folder);
      g_free(name);
    } else {
      gtk_file_chooser_set_current_folder(chooser, request.default_path.c_str());
    }
  } else if (!save) {
    // Without a folder GTK starts in its recent files, where a typed folder
    // path cannot be chosen.
    gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
  }
  // Request and answer move into a Pending that on_response reclaims; the chooser's creation
  // reference is also dropped there.
  auto* pending = new Pending{std::move(request), std::move(answer)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Shows a modal information box with one OK button. The message is passed through "%s", so any '%'
// in it is printed literally. However the box is closed, the answer receives std::nullopt.
void show_message(GtkWindow* parent, const DialogRequest& request, DialogAnswer answer) {
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                             request.message.c_str());
  if (!request.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  auto* pending = new Pending{request, std::move(answer)};
  // The unary plus turns the capture-less lambda into a plain function pointer that G_CALLBACK can
  // take.
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint, gpointer data) {
                     std::unique_ptr<Pending> done(static_cast<Pending*>(data));
                     gtk_widget_destroy(GTK_WIDGET(self));
                     done->answer(std::nullopt);
                   }),
                   pending);
  gtk_widget_show(dialog);
}

class GtkDialogs final : public DialogBackend {
 public:
  // Message requests go to the message box; every other kind goes to the file chooser.
  void show(GtkWindow* parent, DialogRequest request, DialogAnswer answer) override {
    if (request.kind == DialogKind::Message) {
      show_message(parent, request, std::move(answer));
    } else {
      show_file_chooser(parent, std::move(request), std::move(answer));
    }
  }
};

}  // namespace

// Hands out the GTK-backed dialog backend behind the DialogBackend interface.
std::unique_ptr<DialogBackend> make_gtk_dialogs() { return std::make_unique<GtkDialogs>(); }

}  // namespace vestrim::window
