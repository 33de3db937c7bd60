// The floor of the application's start-up: a plain GTK window with one WebKitGTK view and nothing
// else, serving the same embedded static export through the same custom scheme (the page's own
// files, brotli-decompressed on request as the application serves them). It prints
// "orvane: page ready" once the page marks its document mounted (the front end sets
// data-orvane-ready on <html> as it mounts, with or without a shell around it).
//   orvane_startup_peer            the front end's export
//   orvane_startup_peer trivial    a page that marks itself mounted at once (the window and the web
//                                  view's own start-up, no front end)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/assets.hpp"
#include "timing.hpp"  // (with it, the driver fails on request, as every driver does)

namespace {

bool trivial = false;

constexpr const char* kTrivialPage =
    "<!doctype html><html><head><meta charset=utf-8><title>ORVANE</title></head>"
    "<body><script>document.documentElement.dataset.orvaneReady = 'true';</script></body></html>";

void respond(WebKitURISchemeRequest* request, std::string* body, const std::string& type) {
  GInputStream* stream =
      g_memory_input_stream_new_from_data(body->data(), static_cast<gssize>(body->size()), [](gpointer) {});
  g_object_set_data_full(G_OBJECT(stream), "peer-body", body, [](gpointer p) { delete static_cast<std::string*>(p); });
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* raw = webkit_uri_scheme_request_get_path(request);
  char* decoded = g_uri_unescape_string(raw ? raw : "", nullptr);
  std::string path = decoded ? decoded : "";
  g_free(decoded);
  if (trivial) {
    respond(request, new std::string(kTrivialPage), "text/html");
    return;
  }
  const orvane::assets::Entry* entry = orvane::assets::lookup(path);
  if (!entry) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  respond(request, new std::string(orvane::assets::decompress(*entry)),
          std::string(orvane::assets::content_type(entry->path)));
}

// In the page: tells the window once <html> carries data-orvane-ready.
constexpr const char* kWatch = R"JS(
(() => {
  const tell = () => window.webkit.messageHandlers.peer.postMessage("r");
  const root = document.documentElement;
  if (root.dataset.orvaneReady === "true") return tell();
  new MutationObserver((_, o) => {
    if (root.dataset.orvaneReady === "true") { o.disconnect(); tell(); }
  }).observe(root, { attributes: true, attributeFilter: ["data-orvane-ready"] });
})();
)JS";

}  // namespace

int main(int argc, char** argv) {
  trivial = argc > 1 && std::strcmp(argv[1], "trivial") == 0;
  gtk_init(&argc, &argv);
  // as the application does on a machine without a GPU render node
  if (!g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE") && !g_file_test("/dev/dri", G_FILE_TEST_IS_DIR))
    g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "orvane", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "orvane");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "orvane");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* watch = webkit_user_script_new(kWatch, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, watch);
  webkit_user_script_unref(watch);
  g_signal_connect(content, "script-message-received::peer",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
                     static bool told = false;
                     if (told) return;
                     told = true;
                     std::printf("orvane: page ready\n");
                     std::fflush(stdout);
                   }),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "peer");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  // ORVANE_PEER_CONSOLE=1: the page's console on standard output, to see why a page never mounts
  if (const char* console = g_getenv("ORVANE_PEER_CONSOLE"); console && std::strcmp(console, "1") == 0)
    g_object_set(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), "enable-write-console-messages-to-stdout", TRUE,
                 nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "orvane://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
