#pragma once

// The dialog service: what the page may ask for (open files or a folder,
// save a file, show a message) and the backend that shows it. Only the page
// asks; native code never opens a dialog by itself.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vestrim::window {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

enum class DialogKind { Open, Save, Message };

struct DialogRequest {
  DialogKind kind = DialogKind::Open;
  bool directory = false;  // Open: choose a folder
  bool multiple = false;   // Open: several files
  std::string title;
  std::string default_path;  // Save: folder and name; Open: folder to start in
  std::vector<FileFilter> filters;
  std::string message;  // Message: the text shown
};

// The chosen paths (one for a folder or a save), or nothing when cancelled.
using DialogAnswer = std::function<void(std::optional<std::vector<std::string>>)>;

class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  // Shows the dialog over `parent` and answers once, later, on the main
  // context.
  virtual void show(GtkWindow* parent, DialogRequest request, DialogAnswer answer) = 0;
};

// GTK's file chooser (through the desktop portal when there is one).
std::unique_ptr<DialogBackend> make_gtk_dialogs();

}  // namespace vestrim::window
