/*
 * Builds the application's menu bar, asks before quitting and prints a window's page.
 * install_app_menu turns the rows of kActions into GActions, which the menu items and accelerators
 * reach as "app." plus the row's name. Some rows send an event, some run a WebKit editing command
 * on the focused view, others act on windows or open a dialog. A confirmed quit and the exit
 * signals meet in quit_now, which ends the main loop. Printing is a dispatcher command that
 * answers at once and reports its end through an event.
 */
#include "lib/shell/chrome.hpp"

#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "lib/services/quit_texts.hpp"
#include "lib/shell/main_window.hpp"
#include "lib/ui_lang.hpp"

namespace orvane::shell {

namespace {

constexpr const char* kCloseTabEvent = "menu:close-tab";
constexpr const char* kPrintEvent = "menu:print";
constexpr const char* kSelectAllEvent = "menu:select-all";
constexpr const char* kPrintFinishedEvent = "print://finished";

// The first web view inside `widget`.
WebKitWebView* view_inside(GtkWidget* widget) {
  // The search is depth-first and tries the widget before its children; a widget that is neither a
  // web view nor a container ends its branch with null.
  if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  WebKitWebView* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* l = children; l && !found; l = l->next) found = view_inside(GTK_WIDGET(l->data));
  // The list nodes belong to this function but the widgets belong to their container, so the nodes
  // are freed and the result is a borrowed pointer.
  g_list_free(children);
  return found;
}

// The web view of the focused window: the edit items act on it.
WebKitWebView* focused_view(GtkApplication* app) {
  // GTK gives the application's most recently focused window, or null when it has none.
  // view_inside may find nothing either, so callers must test the result.
  GtkWindow* active = gtk_application_get_active_window(app);
  return active ? view_inside(GTK_WIDGET(active)) : nullptr;
}

struct MenuAction {
  const char* name;
  void (*activate)(const ChromeEnv& env);
};

// The menu actions run inside GTK's C signal code, which a C++ exception must not cross, so
// whatever emit throws ends here.
void emit_quietly(const ChromeEnv& env, const char* name) {
  try {
    env.events->emit(name, nullptr);
  } catch (...) {
    // a failed menu event is ignored
  }
}

void editing(const ChromeEnv& env, const char* command) {
  if (WebKitWebView* view = focused_view(env.app)) webkit_web_view_execute_editing_command(view, command);
}

// Hide hides every window of the application, as the platform's Hide does; Show All brings
// them all back.
void set_all_visible(const ChromeEnv& env, bool visible) {
  // This list belongs to GTK and must not be freed, unlike the one in view_inside.
  for (GList* l = gtk_application_get_windows(env.app); l; l = l->next) {
    gtk_widget_set_visible(GTK_WIDGET(l->data), visible);
  }
}

// The signal handlers keep pointers to these rows, so the table needs static storage. The lambdas
// capture nothing, which lets them convert to plain function pointers; what they need comes in
// through env.
const MenuAction kActions[] = {
    {"quit_app", [](const ChromeEnv& env) { confirm_and_quit(env); }},
    {"print_active", [](const ChromeEnv& env) { emit_quietly(env, kPrintEvent); }},
    {"close_tab", [](const ChromeEnv& env) { emit_quietly(env, kCloseTabEvent); }},
    {"select_all", [](const ChromeEnv& env) { emit_quietly(env, kSelectAllEvent); }},
    {"about",
     [](const ChromeEnv&) {
       gtk_show_about_dialog(nullptr, "program-name", ORVANE_PRODUCT_NAME, "version", ORVANE_VERSION, nullptr);
     }},
    {"hide", [](const ChromeEnv& env) { set_all_visible(env, false); }},
    // Other applications' windows are the window manager's: nothing to do here.
    {"hide_others", [](const ChromeEnv&) {}},
    {"show_all", [](const ChromeEnv& env) { set_all_visible(env, true); }},
    {"undo", [](const ChromeEnv& env) { editing(env, WEBKIT_EDITING_COMMAND_UNDO); }},
    {"redo", [](const ChromeEnv& env) { editing(env, WEBKIT_EDITING_COMMAND_REDO); }},
    {"cut", [](const ChromeEnv& env) { editing(env, WEBKIT_EDITING_COMMAND_CUT); }},
    {"copy", [](const ChromeEnv& env) { editing(env, WEBKIT_EDITING_COMMAND_COPY); }},
    {"paste", [](const ChromeEnv& env) { editing(env, WEBKIT_EDITING_COMMAND_PASTE); }},
    {"minimize",
     [](const ChromeEnv& env) {
       if (GtkWindow* w = gtk_application_get_active_window(env.app)) gtk_window_iconify(w);
     }},
};

GMenuItem* item(const char* label, const char* action) { return g_menu_item_new(label, action); }

// GMenu copies the item's attributes on append, so the item can be released straight away.
void append(GMenu* menu, const char* label, const char* action) {
  GMenuItem* i = item(label, action);
  g_menu_append_item(menu, i);
  g_object_unref(i);
}

// A menu made of sections: GTK draws a separator between two sections.
GMenu* sectioned(std::initializer_list<GMenu*> sections) {
  GMenu* menu = g_menu_new();
  for (GMenu* s : sections) {
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(s));
    // The menu has taken its own reference, so the caller's is dropped: this is what lets
    // section(...) results be passed inline without a variable to release.
    g_object_unref(s);
  }
  return menu;
}

GMenu* section(std::initializer_list<std::pair<const char*, const char*>> items) {
  GMenu* menu = g_menu_new();
  for (const auto& [label, action] : items) append(menu, label, action);
  return menu;
}

// Test-only: ORVANE_REPORT_WINDOWS=1 also prints what the quit confirmation does on stdout.
void report_quit_confirmation(const std::string& what) {
  const char* report = std::getenv("ORVANE_REPORT_WINDOWS");
  if (report && std::strcmp(report, "1") == 0) {
    std::printf("orvane: quit confirmation %s\n", what.c_str());
    // Output to a pipe is buffered, so without the flush a reader waiting for this line would not
    // see it in time.
    std::fflush(stdout);
  }
}

// g_application_quit ends the run whatever windows are still open; the application's "shutdown"
// signal is still emitted.
void quit_now(GtkApplication* app) { g_application_quit(G_APPLICATION(app)); }

}  // namespace

void install_app_menu(const ChromeEnv& env) {
  static ChromeEnv stored;  // the actions' environment, for the life of the process
  // Copied before any action is connected, because the handlers below capture nothing and read it
  // from here. A second call would replace it for the earlier handlers too.
  stored = env;
  for (const MenuAction& action : kActions) {
    GSimpleAction* a = g_simple_action_new(action.name, nullptr);
    // The row travels as the handler's user data. GLib's pointer type is not const, hence the
    // const_cast; the handler casts back to const before using it.
    g_signal_connect(a, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer p) {
                       static_cast<const MenuAction*>(p)->activate(stored);
                     }),
                     const_cast<MenuAction*>(&action));
    g_action_map_add_action(G_ACTION_MAP(env.app), G_ACTION(a));
    g_object_unref(a);
  }
  GMenu* bar = g_menu_new();
  // section makes a menu and sectioned consumes it, so what is left to release afterwards is the
  // four submenus and the bar.
  GMenu* app_menu = sectioned({section({{"About " ORVANE_PRODUCT_NAME, "app.about"}}),
                               section({{"Hide " ORVANE_PRODUCT_NAME, "app.hide"},
                                        {"Hide Others", "app.hide_others"},
                                        {"Show All", "app.show_all"}}),
                               section({{"ORVANE 종료", "app.quit_app"}})});
  GMenu* file = sectioned({section({{"인쇄\u2026", "app.print_active"}}), section({{"탭 닫기", "app.close_tab"}})});
  GMenu* edit = sectioned(
      {section({{"Undo", "app.undo"}, {"Redo", "app.redo"}}),
       section({{"Cut", "app.cut"}, {"Copy", "app.copy"}, {"Paste", "app.paste"}, {"모두 선택", "app.select_all"}})});
  GMenu* window = section({{"Minimize", "app.minimize"}});
  g_menu_append_submenu(bar, "ORVANE", G_MENU_MODEL(app_menu));
  g_menu_append_submenu(bar, "파일", G_MENU_MODEL(file));
  g_menu_append_submenu(bar, "편집", G_MENU_MODEL(edit));
  g_menu_append_submenu(bar, "윈도우", G_MENU_MODEL(window));
  for (GMenu* m : {app_menu, file, edit, window}) g_object_unref(m);
  gtk_application_set_menubar(env.app, G_MENU_MODEL(bar));
  g_object_unref(bar);
  const struct {
    const char* action;
    const char* accel;
  } accels[] = {{"app.quit_app", "<Control>q"},
                {"app.print_active", "<Control>p"},
                {"app.close_tab", "<Control>w"},
                {"app.select_all", "<Control>a"}};
  for (const auto& a : accels) {
    // GTK expects a null-terminated list, which replaces the action's earlier accelerators. The
    // editing actions from Undo to Paste get none here.
    const char* list[] = {a.accel, nullptr};
    gtk_application_set_accels_for_action(env.app, a.action, list);
  }
}

void show_main_window() {
  AppWindow* main = find_app_window("main");
  if (!main) return;
  // The window may be minimized, hidden or merely covered by others; the three calls deal with
  // these in turn, and presenting comes last to raise it and ask for the focus.
  gtk_window_deiconify(main->window);
  gtk_widget_show(GTK_WIDGET(main->window));
  gtk_window_present(main->window);
}

void confirm_and_quit(const ChromeEnv& env) {
  std::string lang;
  // When no UiLangState is registered, quit_texts is still called, with an empty language.
  if (auto ui = env.states->try_get<UiLangState>()) lang = ui->raw();
  QuitTexts texts = quit_texts(lang);
  std::string title(texts.title), message(texts.message), confirm(texts.confirm), cancel(texts.cancel);
  // The message goes through "%s" so that a percent sign in it is not read as a format. The dialog
  // is shown without a nested loop and outlives this call.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_NONE, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), cancel.c_str(), GTK_RESPONSE_CANCEL);
  GtkWidget* confirm_button = gtk_dialog_add_button(GTK_DIALOG(dialog), confirm.c_str(), GTK_RESPONSE_OK);
  // The confirm button is the default one: Return confirms, Escape or closing the dialog cancels.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  // Cancel was added first, so the focus is placed on the confirm button explicitly.
  gtk_widget_grab_focus(confirm_button);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // The dialog outlives the local title, so it carries its own copy, freed along with it.
  g_object_set_data_full(G_OBJECT(dialog), "orvane-title", g_strdup(title.c_str()), g_free);
  g_signal_connect(dialog, "map", G_CALLBACK(+[](GtkWidget* d, gpointer) {
                     report_quit_confirmation(std::string("shown: ") +
                                              static_cast<const char*>(g_object_get_data(G_OBJECT(d), "orvane-title")));
                   }),
                   nullptr);
  // The handler gets the application pointer and not env, whose reference may no longer hold when
  // the user answers.
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer app) {
                     gtk_widget_destroy(GTK_WIDGET(d));
                     // Escape and the window's close button arrive as GTK_RESPONSE_DELETE_EVENT,
                     // which counts as cancelled like any response other than these two.
                     bool confirmed = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
                     report_quit_confirmation(confirmed ? "confirmed" : "cancelled");
                     if (confirmed) {
                       quit_now(static_cast<GtkApplication*>(app));
                     }
                   }),
                   env.app);
  gtk_widget_show(dialog);
}

void install_exit_signals(GtkApplication* app) {
  // GLib calls this from the main loop and not inside the signal handler, so ordinary GLib calls
  // are allowed. Returning G_SOURCE_CONTINUE keeps the source; removing it would bring back the
  // signal's default action, which kills the process.
  auto quit = +[](gpointer p) -> gboolean {
    quit_now(static_cast<GtkApplication*>(p));
    return G_SOURCE_CONTINUE;
  };
  g_unix_signal_add(SIGTERM, quit, app);
  g_unix_signal_add(SIGHUP, quit, app);
}

void register_window_commands(Dispatcher& dispatcher) {
  // Prints the calling window's page (whatever its role), without blocking the main loop:
  // "print://finished" follows once the print operation has finished, failed or been cancelled.
  dispatcher.register_command("print_main_window", [](const Args&, const CallContext& ctx) -> nlohmann::json {
    AppWindow* window = find_app_window(ctx.window);
    if (!window || !window->view)
      throw std::runtime_error("the web view of window " + ctx.window + " is not available");
    WebKitPrintOperation* op = webkit_print_operation_new(window->view);
    // "finished" can fire after this command has returned and ctx is gone, so the handler gets the
    // sink itself, which must outlive the print operation.
    EventSink* events = &ctx.events;
    auto finish = +[](WebKitPrintOperation* o, gpointer p) {
      // "failed" is followed by "finished"; the event is sent once, from "finished".
      try {
        static_cast<EventSink*>(p)->emit(kPrintFinishedEvent, nullptr);
      } catch (...) {
      }
      // Drops the reference that webkit_print_operation_new gave, so each way of printing has to
      // end in one "finished".
      g_object_unref(o);
    };
    g_signal_connect(op, "finished", G_CALLBACK(finish), events);
    const char* to_file = std::getenv("ORVANE_PRINT_TO_FILE");
    if (to_file && *to_file) {
      // Test-only: print without a dialog to a PDF file.
      GtkPrintSettings* settings = gtk_print_settings_new();
      gtk_print_settings_set_printer(settings, "Print to File");
      gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
      // The path must be absolute: g_filename_to_uri gives null for a relative one.
      gchar* uri = g_filename_to_uri(to_file, nullptr, nullptr);
      gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
      g_free(uri);
      webkit_print_operation_set_print_settings(op, settings);
      g_object_unref(settings);
      webkit_print_operation_print(op);
    } else {
      // The label is kept instead of the AppWindow pointer, which could dangle by the time the
      // idle callback runs; the copy is freed with the operation.
      g_object_set_data_full(G_OBJECT(op), "orvane-caller", g_strdup(ctx.window.c_str()), g_free);
      // The print dialog runs modally on the caller's window but its result comes back through
      // "finished"; the answer below does not wait for it.
      g_idle_add_full(
          G_PRIORITY_DEFAULT_IDLE,
          +[](gpointer p) -> gboolean {
            auto* o = WEBKIT_PRINT_OPERATION(p);
            // The caller's window, unless it has gone in the meantime.
            AppWindow* caller =
                find_app_window(static_cast<const char*>(g_object_get_data(G_OBJECT(o), "orvane-caller")));
            WebKitPrintOperationResponse r = webkit_print_operation_run_dialog(o, caller ? caller->window : nullptr);
            // A cancelled dialog prints nothing and sends no "finished" of its own.
            if (r == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) g_signal_emit_by_name(o, "finished");
            return G_SOURCE_REMOVE;
          },
          op, nullptr);
    }
    return nullptr;
  });
}

}  // namespace orvane::shell
