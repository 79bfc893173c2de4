/*
 * Serves the page over its own URI scheme. register_page_scheme gives WebKit a heap SchemeState
 * holding the policy, which WebKit deletes through the destroy callback, and marks the scheme
 * secure and CORS-enabled. serve then answers each request: it accepts only page URIs, strips the
 * path's leading '/', and reads the file from the bundle, failing with G_IO_ERROR_NOT_FOUND
 * otherwise. Successful responses carry the content type, the policy, nosniff and no-store.
 */
#include "window/page_scheme.h"

#include <libsoup/soup.h>

#include "window/page_files.h"

namespace vestrim::window {
namespace {

struct SchemeState {
  std::string policy;
};

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* state = static_cast<const SchemeState*>(data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const std::string path = webkit_uri_scheme_request_get_path(request);
  // path.size() > 1 rejects a bare "/". "/vendor/bridge.js" becomes "vendor/bridge.js", while "/"
  // never reaches the bundle.
  GBytes* bytes = (is_page_uri(uri) && path.size() > 1) ? page_file(std::string_view(path).substr(1)) : nullptr;
  if (bytes == nullptr) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s: not a file of the page", uri.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const gsize size = g_bytes_get_size(bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The memory stream keeps its own reference to the bytes, so this one can be dropped.
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  // Once the headers are set here WebKit takes the type from them alone: a
  // script without its Content-Type would be refused.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type_for(path).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", state->policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

std::string page_uri(std::string_view file) { return std::string(kPageOrigin) + "/" + std::string(file); }

bool is_page_uri(std::string_view uri) {
  // Query and fragment are the page's own business; the file is what counts.
  const std::string_view prefix = kPageOrigin;
  if (uri.size() <= prefix.size() || uri.substr(0, prefix.size()) != prefix || uri[prefix.size()] != '/') {
    return false;
  }
  return true;
}

void register_page_scheme(WebKitWebContext* context, std::string policy) {
  auto* state = new SchemeState{std::move(policy)};
  const std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), serve, state, [](gpointer data) { delete static_cast<SchemeState*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace vestrim::window
