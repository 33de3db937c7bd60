#include "lib/shell/main_window.hpp"

namespace orvane::shell {

namespace {

struct WindowData {
  AppWindow record;
  WindowHooks hooks;
  bool ready_sent = false;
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
  gtk_box_pack_start(GTK_BOX(box), window_button("window-close-symbolic", "Close", G_CALLBACK(gtk_window_close), window),
                     FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box),
                     window_button("window-minimize-symbolic", "Minimize", G_CALLBACK(gtk_window_iconify), window),
                     FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box),
                     window_button("window-maximize-symbolic", "Maximize", G_CALLBACK(toggle_maximize), window),
                     FALSE, FALSE, 0);
  return box;
}

void on_ready_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer user_data) {
  auto* data = static_cast<WindowData*>(user_data);
  if (data->ready_sent) return;
  data->ready_sent = true;
  if (data->hooks.on_page_ready) data->hooks.on_page_ready(data->record);
}

}  // namespace

AppWindow* create_app_window(GtkApplication* app, WebKitWebContext* web, const WindowConfig& config,
                             bool automation, WindowHooks hooks) {
  auto* data = new WindowData{};
  data->hooks = std::move(hooks);
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(app));
  data->record.label = config.label;
  data->record.window = window;
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::orvaneReady", G_CALLBACK(on_ready_message), data);
  webkit_user_content_manager_register_script_message_handler(content, "orvaneReady");

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                                            "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  data->record.view = view;
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_user_agent(settings, config.user_agent.c_str());
  webkit_settings_set_enable_developer_extras(settings, automation ? TRUE : FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);

  if (config.overlay_title_bar) {
    GtkWidget* no_title = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_size_request(no_title, -1, 0);
    gtk_window_set_titlebar(window, no_title);
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), overlay_buttons(window, config));
    gtk_container_add(GTK_CONTAINER(window), overlay);
  } else {
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  }

  g_signal_connect_swapped(window, "destroy", G_CALLBACK(+[](gpointer p) { delete static_cast<WindowData*>(p); }),
                           data);
  std::string uri = std::string(kAppOrigin) + config.page;
  webkit_web_view_load_uri(view, uri.c_str());
  gtk_widget_show_all(GTK_WIDGET(window));
  return &data->record;
}

}  // namespace orvane::shell
