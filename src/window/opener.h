#pragma once

// The opener service: reveal a file or folder in the desktop's file manager,
// hand web, mail and telephone addresses to their default handler, and open
// a path with its default application (which the page is not permitted).

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vestrim::window {

using OpenerDone = std::function<void(Status)>;

// Asks the file manager over D-Bus (org.freedesktop.FileManager1 ShowItems)
// to show `path` selected in its folder; when that fails, opens the folder
// holding it with the default handler. Answers once, on the main context.
void reveal_item_in_dir(const std::string& path, OpenerDone done);

// Whether the opener hands `url` to a default handler: http, https, mailto
// and tel addresses only.
bool is_openable_url(std::string_view url);

// Opens an http, https, mailto or tel address with its default handler.
void open_url(const std::string& url, OpenerDone done);

// Opens `path` with its default application.
void open_path(const std::string& path, OpenerDone done);

}  // namespace vestrim::window
