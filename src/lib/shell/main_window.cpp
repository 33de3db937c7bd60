#include "lib/shell/main_window.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace orvane::shell {

namespace {

// The live windows by label; touched on the main thread only.
std::map<std::string, AppWindow*>& live_windows() {
  static std::map<std::string, AppWindow*> windows;
  return windows;
}

std::function<void(const std::string&)>& destroyed_hook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

// Test-only: ORVANE_REPORT_WINDOWS=1 prints each window's visibility changes on stdout.
void report_visibility(const AppWindow& record, bool shown) {
  const char* report = std::getenv("ORVANE_REPORT_WINDOWS");
  if (report && std::strcmp(report, "1") == 0) {
    std::printf("orvane: window %s %s\n", record.label.c_str(), shown ? "shown" : "hidden");
    std::fflush(stdout);
  }
}

// Every window: its record is findable by label, the menu bar stays out of the window (the page
// reaches the top edge; the accelerators still work), the page's window.close() asks the window
// to close like its close button, closing `main` hides it, and destruction runs the hook.
void track_window(AppWindow* record) {
  GtkWindow* window = record->window;
  live_windows()[record->label] = record;
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);
  g_signal_connect_swapped(record->view, "close", G_CALLBACK(gtk_window_close), window);
  if (record->label == "main") {
    g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
                       gtk_widget_hide(w);
                       return TRUE;
                     }),
                     nullptr);
  }
  g_signal_connect(window, "show",
                   G_CALLBACK(+[](GtkWidget*, gpointer p) { report_visibility(*static_cast<AppWindow*>(p), true); }),
                   record);
  g_signal_connect(window, "hide",
                   G_CALLBACK(+[](GtkWidget*, gpointer p) { report_visibility(*static_cast<AppWindow*>(p), false); }),
                   record);
}

void untrack_window(const AppWindow& record) {
  auto& windows = live_windows();
  auto it = windows.find(record.label);
  if (it != windows.end() && it->second == &record) windows.erase(it);
  if (auto& hook = destroyed_hook()) hook(record.label);
}

struct WindowData {
  AppWindow record;
  std::shared_ptr<WindowChannel> channel;
};

GtkWidget* window_button(const char* icon, const char* tooltip, GCallback on_click, GtkWindow* window) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  gtk_widget_set_can_focus(button, FALSE);
  gtk_style_context_add_class(gtk_widget_get_style_context(button), "circular");
  g_signal_connect_swapped(button, "clicked", on_click, window);
  return button;
}

void toggle_maximize(GtkWindow* window) {
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

// The overlay title bar: no native title, the page reaches the top edge, and the window's own
// buttons float over the page's top-left corner.
GtkWidget* overlay_buttons(GtkWindow* window, const WindowConfig& config) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  gtk_widget_set_halign(box, GTK_ALIGN_START);
  gtk_widget_set_valign(box, GTK_ALIGN_START);
  gtk_widget_set_margin_start(box, config.buttons_x);
  gtk_widget_set_margin_top(box, config.buttons_y);
  gtk_box_pack_start(GTK_BOX(box),
                     window_button("window-close-symbolic", "Close", G_CALLBACK(gtk_window_close), window), FALSE,
                     FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box),
                     window_button("window-minimize-symbolic", "Minimize", G_CALLBACK(gtk_window_iconify), window),
                     FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box),
                     window_button("window-maximize-symbolic", "Maximize", G_CALLBACK(toggle_maximize), window), FALSE,
                     FALSE, 0);
  return box;
}

// A touchpad pinch would scale the whole page, toolbars and all. The application's views zoom
// themselves instead: the pinch reaches the page as the Control+wheel events a browser sends for
// it, each step's deltaY being -100 * ln(scale now / scale before), at the pointer.
gboolean on_view_event(GtkWidget* widget, GdkEvent* event, gpointer) {
  if (event->type != GDK_TOUCHPAD_PINCH) return GDK_EVENT_PROPAGATE;
  const GdkEventTouchpadPinch& pinch = event->touchpad_pinch;
  auto* last = static_cast<double*>(g_object_get_data(G_OBJECT(widget), "orvane-pinch-scale"));
  if (!last) {
    last = new double(1.0);
    g_object_set_data_full(G_OBJECT(widget), "orvane-pinch-scale", last, [](gpointer p) { delete static_cast<double*>(p); });
  }
  if (pinch.phase == GDK_TOUCHPAD_GESTURE_PHASE_BEGIN) *last = 1.0;
  if (pinch.phase == GDK_TOUCHPAD_GESTURE_PHASE_UPDATE && pinch.scale > 0 && *last > 0) {
    const double delta = -100.0 * std::log(pinch.scale / *last);
    *last = pinch.scale;
    char script[320];
    std::snprintf(script, sizeof script,
                  "(function(x,y,d){var t=document.elementFromPoint(x,y)||document.body;"
                  "t.dispatchEvent(new WheelEvent('wheel',{deltaY:d,ctrlKey:true,clientX:x,clientY:y,bubbles:true,"
                  "cancelable:true}));})(%.1f,%.1f,%.4f)",
                  pinch.x, pinch.y, delta);
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(widget), script, -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  }
  return GDK_EVENT_STOP;
}

WebKitWebView* new_view(WebKitWebContext* web, WebKitUserContentManager* content, const std::string& user_agent,
                        bool automation) {
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                                            "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_user_agent(settings, user_agent.c_str());
  webkit_settings_set_enable_developer_extras(settings, automation ? TRUE : FALSE);
  g_signal_connect(view, "event", G_CALLBACK(on_view_event), nullptr);
  return view;
}

}  // namespace

AppWindow* create_app_window(GtkApplication* app, WebKitWebContext* web, const WindowConfig& config, bool automation,
                             ChannelHost& host) {
  auto* data = new WindowData{};
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(app));
  data->record.label = config.label;
  data->record.window = window;
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  data->channel = install_channel(content, data->record, host);
  WebKitWebView* view = new_view(web, content, config.user_agent, automation);
  g_object_unref(content);
  data->record.view = view;
  attach_view(data->channel, view);
  webkit_settings_set_javascript_can_access_clipboard(webkit_web_view_get_settings(view), TRUE);

  // The minimum applies to the content, so decorations and shadows come on top of it.
  GtkWidget* content_root = nullptr;
  if (config.overlay_title_bar) {
    // An empty, never shown title bar: GTK draws no native title and the page starts at the top.
    GtkWidget* no_title = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_no_show_all(no_title, TRUE);
    gtk_window_set_titlebar(window, no_title);
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), overlay_buttons(window, config));
    content_root = overlay;
  } else {
    content_root = GTK_WIDGET(view);
  }
  gtk_widget_set_size_request(content_root, config.min_width, config.min_height);
  gtk_container_add(GTK_CONTAINER(window), content_root);

  g_signal_connect_swapped(window, "destroy", G_CALLBACK(+[](gpointer p) {
                             auto* d = static_cast<WindowData*>(p);
                             close_channel(d->channel);
                             untrack_window(d->record);
                             delete d;
                           }),
                           data);
  track_window(&data->record);
  std::string uri = std::string(kAppOrigin) + config.page;
  webkit_web_view_load_uri(view, uri.c_str());
  gtk_widget_show_all(GTK_WIDGET(window));
  return &data->record;
}

AppWindow* create_web_window(GtkApplication* app, WebKitWebContext* web, const std::string& label,
                             const std::string& url, const std::string& title, bool automation) {
  auto* data = new WindowData{};
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(app));
  data->record.label = label;
  data->record.window = window;
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_default_size(window, 1100, 760);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitWebView* view = new_view(web, content, kUserAgent, automation);
  g_object_unref(content);
  data->record.view = view;
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(+[](gpointer p) {
                             auto* d = static_cast<WindowData*>(p);
                             untrack_window(d->record);
                             delete d;
                           }),
                           data);
  track_window(&data->record);
  webkit_web_view_load_uri(view, url.c_str());
  gtk_widget_show_all(GTK_WIDGET(window));
  return &data->record;
}

AppWindow* find_app_window(const std::string& label) {
  auto& windows = live_windows();
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second;
}

void set_window_destroyed_hook(std::function<void(const std::string& label)> on_destroyed) {
  destroyed_hook() = std::move(on_destroyed);
}

}  // namespace orvane::shell
