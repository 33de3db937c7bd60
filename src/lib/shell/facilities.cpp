/*
 * Answers the page's "plugin:" calls for the window they came from. A chain of name comparisons
 * picks the operation, whose JSON arguments are read through helpers that give a fallback for a
 * missing or mistyped value. Event, window and identity operations answer before the handler
 * returns. Dialogs answer later from their GTK response signal, and a notification from a thread
 * of its own, so for these the `Reply` is moved to where it outlives the call.
 */
#include "lib/shell/facilities.hpp"

#include <string>
#include <thread>

#include "lib/services/notify.hpp"
#include "lib/shell/main_window.hpp"

namespace orvane::shell {

namespace {

using nlohmann::json;

// Gives a reference into `object`, or to one shared null when the key is absent or `object` is no
// JSON object. Lookups can therefore be nested without checks, but `object` must outlive the use
// of the result.
const json& member(const json& object, const char* key) {
  static const json null_value;
  if (!object.is_object()) return null_value;
  auto it = object.find(key);
  return it == object.end() ? null_value : *it;
}

// A value of another type counts as missing: a title of 5 gives the fallback. An empty string is
// still a string and is returned as it is.
std::string text(const json& object, const char* key, std::string fallback = {}) {
  const json& v = member(object, key);
  return v.is_string() ? v.get<std::string>() : fallback;
}

bool flag(const json& object, const char* key) {
  const json& v = member(object, key);
  // Only a JSON true counts; 1 and "true" read as false. The type is tested first because
  // get<bool>() throws on other types.
  return v.is_boolean() && v.get<bool>();
}

// {options: {title, directory, multiple, defaultPath, filters: [{name, extensions}]}} for open;
// the same less directory and multiple for save. Answers a path, a list of paths, or null.
void file_dialog(GtkWindow* parent, bool save, const json& args, Reply reply) {
  const json& options = member(args, "options");
  bool directory = !save && flag(options, "directory");
  bool multiple = !save && flag(options, "multiple");
  GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = text(options, "title", save ? "Save" : "Open");
  // A native chooser is not a widget that GTK owns: the reference made here is ours, and the
  // response handler drops it.
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title.c_str(), parent, action, save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  std::string start = text(options, "defaultPath");
  if (!start.empty()) {
    // A folder is opened as given. When saving, a path such as "/home/a/notes.txt" is split: the
    // dialog starts in "/home/a" if that exists and offers "notes.txt" as the name either way.
    // When opening, a path that is not a folder has no effect.
    if (g_file_test(start.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, start.c_str());
    } else if (save) {
      gchar* base = g_path_get_basename(start.c_str());
      gchar* dir = g_path_get_dirname(start.c_str());
      if (g_file_test(dir, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir);
      gtk_file_chooser_set_current_name(chooser, base);
      g_free(base);
      g_free(dir);
    }
  }
  const json& filters = member(options, "filters");
  if (filters.is_array()) {
    for (const auto& f : filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, text(f, "name", "Files").c_str());
      // Absent extensions come back as JSON null, over which this loop makes no pass. An entry
      // "png" becomes the pattern "*.png".
      for (const auto& ext : member(f, "extensions")) {
        if (ext.is_string()) gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
      }
      // The chooser takes over the new filter's floating reference, so no unref follows.
      gtk_file_chooser_add_filter(chooser, filter);
    }
  }
  // The signal carries a bare pointer, so the reply moves to the heap. From here it belongs to the
  // response handler, which deletes it after answering.
  auto* pending = new Reply(std::move(reply));
  // The handler has to be a plain C function and cannot capture `multiple`, so the choice travels
  // on the dialog. False is stored as a null pointer, which reads back like no data at all.
  g_object_set_data_full(G_OBJECT(dialog), "orvane-multiple", GINT_TO_POINTER(multiple ? 1 : 0), nullptr);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer p) {
                     auto* r = static_cast<Reply*>(p);
                     json result = nullptr;
                     // Cancelling or closing the dialog skips this block and leaves the answer
                     // null.
                     if (response == GTK_RESPONSE_ACCEPT) {
                       GtkFileChooser* c = GTK_FILE_CHOOSER(d);
                       if (g_object_get_data(G_OBJECT(d), "orvane-multiple")) {
                         result = json::array();
                         GSList* files = gtk_file_chooser_get_filenames(c);
                         // Each name is copied into a JSON string, so the list and its strings can
                         // be freed straight after.
                         for (GSList* f = files; f; f = f->next) result.push_back(static_cast<char*>(f->data));
                         g_slist_free_full(files, g_free);
                       } else if (gchar* name = gtk_file_chooser_get_filename(c)) {
                         result = name;
                         g_free(name);
                       }
                     }
                     (*r)(Answer::result(std::move(result)));
                     delete r;
                     g_object_unref(d);
                   }),
                   pending);
  // Returns at once; the answer comes when the main loop delivers the response.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// {message, title, kind: "info" | "warning" | "error"}; answers when the user closes it.
void message_dialog(GtkWindow* parent, const json& args, Reply reply) {
  // The top level of the arguments wins over `options`, and "info" is the last resort: {options:
  // {kind: "error"}} gives an error dialog. An unknown kind is shown as info. The title below is
  // looked up in the same order.
  std::string kind = text(args, "kind", text(member(args, "options"), "kind", "info"));
  GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                        : kind == "warning" ? GTK_MESSAGE_WARNING
                                            : GTK_MESSAGE_INFO;
  // The message is passed as an argument to "%s", so that a percent sign in it, as in "50% done",
  // is shown and not read as a format.
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", text(args, "message").c_str());
  std::string title = text(args, "title", text(member(args, "options"), "title"));
  if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  auto* pending = new Reply(std::move(reply));
  // The OK button answers true; closing the dialog in another way answers false.
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer p) {
                     auto* r = static_cast<Reply*>(p);
                     (*r)(Answer::result(response == GTK_RESPONSE_OK));
                     delete r;
                     // GTK leaves a dialog open after its response, so it is destroyed here.
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   pending);
  gtk_widget_show(dialog);
}

}  // namespace

// The handler keeps its own copy of `env`, but the pointers in it must stay valid for as long as
// the handler can be called. It makes GTK calls directly, so it belongs on the main thread.
FacilityHandler make_facilities(FacilityEnv env) {
  return [env](AppWindow& window, const std::string& name, const json& args, Reply reply) {
    try {
      if (name == "plugin:event|emit") {
        env.router->emit(text(args, "event"), member(args, "payload"));
        return reply(Answer::result(nullptr));
      }
      if (name == "plugin:event|emit_to") {
        const json& target = member(args, "target");
        // The target may be a plain label or an object with a "label" key.
        std::string label = target.is_string() ? target.get<std::string>() : text(target, "label");
        env.router->emit_to(label, text(args, "event"), member(args, "payload"));
        return reply(Answer::result(nullptr));
      }
      if (name == "plugin:window|start_dragging") {
        GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window.window)));
        gint x = 0, y = 0;
        // The drag needs the pointer's position in root window coordinates. The page's call brings
        // no GDK event to take it from, so the device is asked, and the button (1, the left one)
        // and the time are filled in by hand.
        gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
        gtk_window_begin_move_drag(window.window, 1, x, y, GDK_CURRENT_TIME);
        return reply(Answer::result(nullptr));
      }
      if (name == "plugin:window|internal_toggle_maximize") {
        // A double press on the page's title area, as on a title bar.
        if (gtk_window_is_maximized(window.window)) {
          gtk_window_unmaximize(window.window);
        } else {
          gtk_window_maximize(window.window);
        }
        return reply(Answer::result(nullptr));
      }
      if (name == "plugin:window|set_always_on_top") {
        gtk_window_set_keep_above(window.window, flag(args, "value"));
        return reply(Answer::result(nullptr));
      }
      if (name == "plugin:dialog|open" || name == "plugin:dialog|save") {
        return file_dialog(window.window, name == "plugin:dialog|save", args, std::move(reply));
      }
      if (name == "plugin:dialog|message") return message_dialog(window.window, args, std::move(reply));
      if (name == "plugin:notification|is_permission_granted") return reply(Answer::result(true));
      if (name == "plugin:notification|request_permission") return reply(Answer::result("granted"));
      if (name == "plugin:notification|notify") {
        // As `notify_os` does, off the main thread: the server's answer is waited for.
        const json& options = member(args, "options");
        // The thread owns its strings and the reply, since `args` may be gone once the handler has
        // returned. Without a title the product name is used.
        std::thread([title = text(options, "title", env.ctx->product_name), body = text(options, "body"),
                     reply = std::move(reply)] {
          // The outer try does not cover this thread, and an exception leaving a thread's function
          // would end the process.
          try {
            notify_os(title, body);
            reply(Answer::result(nullptr));
          } catch (const std::exception& e) {
            reply(Answer::error(e.what()));
          }
        }).detach();
        return;
      }
      if (name == "plugin:webview|create_webview_window") {
        const json& options = member(args, "options");
        std::string url = text(options, "url");
        std::string label = text(options, "label");
        bool outside = url.starts_with("http://") || url.starts_with("https://");
        if (!outside || !label.starts_with("web-")) {
          return reply(Answer::error("only in-app web windows of http(s) addresses can be created"));
        }
        create_web_window(env.app, env.web_windows_context, label, url, text(options, "title", url), false);
        return reply(Answer::result(nullptr));
      }
      if (name == "plugin:app|version") return reply(Answer::result(env.ctx->version));
      if (name == "plugin:app|name") return reply(Answer::result(env.ctx->product_name));
      if (name == "plugin:app|identifier") return reply(Answer::result(env.ctx->bundle_id));
      reply(Answer::error("Command " + name + " not found"));
    } catch (const std::exception& e) {
      reply(Answer::error(e.what()));
    }
  };
}

}  // namespace orvane::shell
