/*
 * Builds the two WebKitGTK contexts, one for the application's windows and one for the in-app web
 * windows, each with its storage in its own subfolder of the data and cache directories. Only the
 * application's context gets the custom scheme, and serve_asset answers that scheme's requests
 * from the embedded assets, unpacked in memory. The compositing variable is settled before the
 * context exists, and the scheme is registered before the context is handed out.
 */
#include "lib/shell/web_context.hpp"

#include <string>

#include "lib/assets.hpp"
#include "lib/percent.hpp"

namespace orvane::shell {

namespace {

// A null path counts as empty, and the path is decoded before the lookup. A page that is not found
// ends the request with a GError, not with a 404 response, and an exception while the answer is
// built ends it with G_IO_ERROR_FAILED.
void serve_asset(WebKitURISchemeRequest* request, gpointer) {
  std::string path = percent_decode(webkit_uri_scheme_request_get_path(request) ?: "");
  const assets::Entry* entry = assets::lookup(path);
  if (!entry) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  try {
    // On the heap because the stream reads these bytes in place and WebKit may still be reading
    // after this function returns. The stream's own destroy callback does nothing, so the object
    // data attached below is the one owner.
    auto* body = new std::string(assets::decompress(*entry));
    GInputStream* stream =
        g_memory_input_stream_new_from_data(body->data(), static_cast<gssize>(body->size()), [](gpointer) {});
    // The string lives as long as the stream.
    g_object_set_data_full(G_OBJECT(stream), "orvane-body", body,
                           [](gpointer p) { delete static_cast<std::string*>(p); });
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));
    std::string type(assets::content_type(entry->path));
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // For example "text/html" becomes "text/html; charset=utf-8", while "image/png" stays as it
    // is.
    std::string with_charset =
        type.starts_with("text/") || type == "application/json" ? type + "; charset=utf-8" : type;
    soup_message_headers_append(headers, "Content-Type", with_charset.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    // This call takes over the headers, so they are not released here. The response and the stream
    // are, since the request keeps its own references.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
  } catch (const std::exception& e) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, e.what());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }
}

// The caller owns the returned context. The context holds its own reference to the manager, so the
// local one is dropped.
WebKitWebContext* persistent_context(const AppContext& ctx, const char* folder) {
  std::string data = (ctx.data_dir / folder).string();
  std::string cache = (ctx.cache_dir / folder).string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                      "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

}  // namespace

WebKitWebContext* create_app_web_context(const AppContext& ctx, const WebContextOptions& options) {
  // Without a GPU render node, GL is emulated in software and accelerated compositing on it costs
  // more than it gives (a slower start and slower scrolling): draw without it there, unless the
  // user has chosen otherwise.
  if (!g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE") && !g_file_test("/dev/dri", G_FILE_TEST_IS_DIR)) {
    // Has to come before the context is created, because WebKit's child processes inherit the
    // environment they are started with.
    g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
  }
  WebKitWebContext* context = persistent_context(ctx, "webkit");
  webkit_web_context_register_uri_scheme(context, kAppScheme, serve_asset, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);

  // Off by default in WebKitGTK, which lets only one context at a time have it.
  if (options.automation) webkit_web_context_set_automation_allowed(context, TRUE);
  return context;
}

WebKitWebContext* create_web_windows_context(const AppContext& ctx, const WebContextOptions&) {
  // A folder name other than "webkit" is what keeps these pages' storage apart from the
  // application's.
  return persistent_context(ctx, "webkit-web");
}

}  // namespace orvane::shell
