// Running a benchmark's script in an application window's page (for the C++ drivers that build
// a window of their own).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

namespace orvane_bench {

// Runs `script`, the body of an async function that answers a JSON text, in the view's page
// with `args` (a floating "a{sv}" variant, or null); hands the parsed answer to `done`, or
// prints the failure, and then ends the GTK main loop.
inline void run_page_script(WebKitWebView* view, const char* script, GVariant* args,
                            std::function<void(const nlohmann::json&)> done) {
  auto* handler = new std::function<void(const nlohmann::json&)>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      view, script, -1, args, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer p) {
        std::unique_ptr<std::function<void(const nlohmann::json&)>> then(
            static_cast<std::function<void(const nlohmann::json&)>*>(p));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          std::fprintf(stderr, "bench failed: %s\n", error->message);
          g_error_free(error);
        } else {
          gchar* text = jsc_value_to_string(value);
          auto answer = nlohmann::json::parse(text);
          g_free(text);
          g_object_unref(value);
          (*then)(answer);
        }
        gtk_main_quit();
      },
      handler);
}

}  // namespace orvane_bench
