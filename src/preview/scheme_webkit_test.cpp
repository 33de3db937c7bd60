/*
 * Loads preview addresses in a real WebKitGTK view and checks what the page itself can see:
 * status, headers and content. `SetUp` registers the scheme on a fresh context before the view is
 * made, and the test then registers a file's folder directly in the PreviewState. WebKit answers
 * asynchronously, so `load` and `evaluate` each run a main loop of their own until a callback
 * quits it, which also lets the scheme's worker results arrive.
 */
#include "preview/scheme_webkit.hpp"

#include <gtk/gtk.h>

#include "lib/states/feature_states.hpp"
#include "preview/preview.hpp"
#include "workspace/test_support.hpp"

using namespace orvane;
using namespace orvane::testing_support;

namespace {

// Drives a real web view: needs a display, and is skipped without one (unless the test runner,
// which always provides one, says a display is required).
class SchemeWebkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_getenv("DISPLAY") && !g_getenv("WAYLAND_DISPLAY")) {
      if (g_getenv("ORVANE_REQUIRE_DISPLAY")) FAIL() << "no display, but ORVANE_REQUIRE_DISPLAY is set";
      GTEST_SKIP() << "no display";
    }
    // Without a GPU device folder, accelerated compositing is turned off. This has to be set
    // before the web process starts, and FALSE keeps a value the user has already set.
    if (!g_file_test("/dev/dri", G_FILE_TEST_IS_DIR)) g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    manage_feature_states(states);
    // An ephemeral context writes no website data to disk, so runs do not affect one another.
    context = webkit_web_context_new_ephemeral();
    register_preview_scheme(context, states);
    view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    // An offscreen window lets the view be shown and laid out without anything appearing on the
    // display.
    window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    root = tmp.path() + "/ws";
  }
  // Also runs after a skip or a failed assertion in `SetUp`, when these pointers may still be
  // null. The context is released here, before the `states` member it depends on is destroyed.
  void TearDown() override {
    if (window) gtk_widget_destroy(window);
    if (context) g_object_unref(context);
  }

  // Loads `url` and answers the main resource's status (0 when the load failed outright).
  int load(const std::string& url) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    gulong changed =
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer l) {
                           // The earlier load events are ignored. The finished event is also sent
                           // after a failed load, so a refusal does not wait for the timeout.
                           if (e == WEBKIT_LOAD_FINISHED) g_main_loop_quit(static_cast<GMainLoop*>(l));
                         }),
                         loop);
    struct Timer {
      GMainLoop* loop;
      bool fired = false;
    } timer{loop};
    // Ends the loop after 20 seconds, so a load that hangs becomes a test failure.
    guint timeout = g_timeout_add_seconds(
        20,
        +[](gpointer t) {
          auto* timer = static_cast<Timer*>(t);
          timer->fired = true;
          g_main_loop_quit(timer->loop);
          return G_SOURCE_REMOVE;
        },
        &timer);
    webkit_web_view_load_uri(view, url.c_str());
    g_main_loop_run(loop);
    // A timer that fired has already removed itself by returning G_SOURCE_REMOVE, and removing it
    // again would log a GLib error.
    if (!timer.fired) g_source_remove(timeout);
    EXPECT_FALSE(timer.fired) << "loading " << url << " did not finish";
    // Left connected, the handler would quit an already freed loop during the next load.
    g_signal_handler_disconnect(view, changed);
    g_main_loop_unref(loop);
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
    return response ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0;
  }

  // Runs the body of an async function in the page and answers its result as text.
  std::string evaluate(const char* body) {
    // Lives on the stack, which works because this function does not return before the callback
    // has quit the loop.
    struct Result {
      GMainLoop* loop;
      std::string text;
    } result{g_main_loop_new(nullptr, FALSE), {}};
    webkit_web_view_call_async_javascript_function(
        view, body, -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* res, gpointer p) {
          auto* r = static_cast<Result*>(p);
          JSCValue* value =
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, nullptr);
          // A script that throws gives no value, so the answer is an empty string and the caller's
          // comparison fails.
          if (value) {
            char* s = jsc_value_to_string(value);
            r->text = s;
            g_free(s);
            g_object_unref(value);
          }
          g_main_loop_quit(r->loop);
        },
        &result);
    g_main_loop_run(result.loop);
    g_main_loop_unref(result.loop);
    return result.text;
  }

  // Declared before `states`, so the folder is removed after the states are destroyed.
  TempDir tmp;
  StateRegistry states;
  WebKitWebContext* context = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* window = nullptr;
  std::string root;
};

TEST_F(SchemeWebkitTest, StreamsAllowedFilesAndRefusesTheRest) {
  std::string big;
  // Numbered lines make every part of the text different, so a tail from the wrong place would be
  // noticed. At over 6 MiB the file is far larger than a single small read.
  for (int i = 0; big.size() < 6 * 1024 * 1024; ++i) big += "line " + std::to_string(i) + "\n";
  write_file(root + "/site/index.html", "<html><body>hello preview</body></html>");
  write_file(root + "/site/big.txt", big);
  write_file(root + "/other/secret.html", "<p>no</p>");
  auto& state = states.get<PreviewState>();
  const std::string url = preview::register_file(state, root, "site/index.html");

  EXPECT_EQ(load(url), 200);
  EXPECT_EQ(evaluate("return document.body.textContent"), "hello preview");
  EXPECT_EQ(evaluate("const r = await fetch(location.href);"
                     "return [r.status, r.headers.get('content-type'), r.headers.get('cache-control'),"
                     " r.headers.get('access-control-allow-origin')].join('|')"),
            "200|text/html; charset=utf-8|no-store, must-revalidate|*");
  // "big.txt" is relative to the loaded page, so it resolves into the registered "site" folder.
  // The text is plain ASCII, so the script's length in characters equals the size in bytes; length
  // and last 12 characters together show that the stream arrived whole.
  EXPECT_EQ(evaluate("const r = await fetch('big.txt'); const t = await r.text();"
                     "return [r.headers.get('content-type'), t.length, t.slice(-12)].join('|')"),
            "text/plain; charset=utf-8|" + std::to_string(big.size()) + "|" + big.substr(big.size() - 12));

  // Built by hand from the canonical root, because registering this file would allow its folder.
  const std::string other = "orvpreview://localhost" + std::filesystem::canonical(root).string() + "/other/secret.html";
  EXPECT_EQ(load(other), 404);
}

}  // namespace
