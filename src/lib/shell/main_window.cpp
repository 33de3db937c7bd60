#include "lib/shell/main_window.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lib/context.hpp"
#include "lib/shell/decoration_layout.hpp"
#include "lib/shell/media_access.hpp"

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

GtkWidget* button_for(WindowButton which, GtkWindow* window) {
  switch (which) {
    case WindowButton::close:
      return window_button("window-close-symbolic", "Close", G_CALLBACK(gtk_window_close), window);
    case WindowButton::minimize:
      return window_button("window-minimize-symbolic", "Minimize", G_CALLBACK(gtk_window_iconify), window);
    case WindowButton::maximize:
      return window_button("window-maximize-symbolic", "Maximize", G_CALLBACK(toggle_maximize), window);
  }
  return nullptr;
}

// The overlay title bar: no native title, the page reaches the top edge, and the window's own
// buttons float over the page's top corners as the desktop's decoration layout places them
// (which buttons, which side, which order), re-placed when that setting changes. The page learns
// how wide each corner's buttons are through two CSS variables of its root element,
// --orv-window-buttons-left and --orv-window-buttons-right, and keeps its title area clear of them.
struct TitleButtons {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* start = nullptr;  // the left corner's box
  GtkWidget* end = nullptr;    // the right corner's box
  int side_margin = 0;         // from the window's edge
  int centre_y = 0;            // the buttons' middle, from the top
};

GtkWidget* corner_box(GtkAlign side) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  gtk_widget_set_halign(box, side);
  gtk_widget_set_valign(box, GTK_ALIGN_START);
  return box;
}

// Fills one corner; answers the width the page must leave free there (0 for an empty corner).
int fill_corner(const TitleButtons& tb, GtkWidget* box, const std::vector<WindowButton>& buttons, bool left) {
  gtk_container_foreach(GTK_CONTAINER(box), +[](GtkWidget* child, gpointer) { gtk_widget_destroy(child); }, nullptr);
  for (WindowButton b : buttons) {
    GtkWidget* button = button_for(b, tb.window);
    gtk_widget_show_all(button);
    gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
  }
  // The corners are left out of the window's show_all: only a corner with buttons shows.
  if (buttons.empty()) {
    gtk_widget_hide(box);
    return 0;
  }
  gtk_widget_show(box);
  int width = 0, height = 0;
  gtk_widget_get_preferred_width(box, nullptr, &width);
  gtk_widget_get_preferred_height(box, nullptr, &height);
  if (left) {
    gtk_widget_set_margin_start(box, tb.side_margin);
  } else {
    gtk_widget_set_margin_end(box, tb.side_margin);
  }
  gtk_widget_set_margin_top(box, std::max(0, tb.centre_y - height / 2));
  return tb.side_margin + width + 8;
}

void place_title_buttons(TitleButtons& tb) {
  gchar* setting = nullptr;
  g_object_get(gtk_widget_get_settings(GTK_WIDGET(tb.window)), "gtk-decoration-layout", &setting, nullptr);
  const DecorationLayout layout = parse_decoration_layout(setting);
  g_free(setting);
  const int left = fill_corner(tb, tb.start, layout.start, true);
  const int right = fill_corner(tb, tb.end, layout.end, false);

  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(tb.view);
  webkit_user_content_manager_remove_all_style_sheets(content);
  char css[160];
  std::snprintf(css, sizeof css, ":root{--orv-window-buttons-left:%dpx;--orv-window-buttons-right:%dpx}", left, right);
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content, sheet);
  webkit_user_style_sheet_unref(sheet);

  const char* report = std::getenv("ORVANE_REPORT_WINDOWS");
  if (report && std::strcmp(report, "1") == 0) {
    std::printf("orvane: window buttons %s:%s\n", describe_buttons(layout.start).c_str(),
                describe_buttons(layout.end).c_str());
    std::fflush(stdout);
  }
}

// Adds the two corners over `overlay` (already inside the window) and places their buttons.
void add_title_buttons(GtkWindow* window, WebKitWebView* view, GtkWidget* overlay, const WindowConfig& config) {
  auto* tb = new TitleButtons{window, view, corner_box(GTK_ALIGN_START), corner_box(GTK_ALIGN_END), config.buttons_x,
                              config.buttons_y};
  gtk_widget_set_no_show_all(tb->start, TRUE);
  gtk_widget_set_no_show_all(tb->end, TRUE);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), tb->start);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), tb->end);
  g_object_set_data_full(G_OBJECT(window), "orvane-title-buttons", tb,
                         +[](gpointer p) { delete static_cast<TitleButtons*>(p); });
  place_title_buttons(*tb);
  g_signal_connect_object(gtk_widget_get_settings(GTK_WIDGET(window)), "notify::gtk-decoration-layout",
                          G_CALLBACK(+[](GtkWindow* w) {
                            auto* buttons = static_cast<TitleButtons*>(g_object_get_data(G_OBJECT(w), "orvane-title-buttons"));
                            if (buttons) place_title_buttons(*buttons);
                          }),
                          window, G_CONNECT_SWAPPED);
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

// Turns a feature of WebKit's list on or off by its identifier, when this WebKit has it.
void enable_feature(WebKitSettings* settings, const char* identifier, gboolean on = TRUE) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::strcmp(webkit_feature_get_identifier(feature), identifier) == 0) {
      webkit_settings_set_feature_enabled(settings, feature, on);
      break;
    }
  }
  webkit_feature_list_unref(features);
}

// Capture requests: the microphone and the device list for the application's own pages, every
// other request (camera, screen, other pages; notifications and the rest) refused.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  MediaRequest media;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* user_media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    media.audio = webkit_user_media_permission_is_for_audio_device(user_media);
    media.video = webkit_user_media_permission_is_for_video_device(user_media);
    media.display = webkit_user_media_permission_is_for_display_device(user_media);
  } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    media.device_info = true;
  } else {
    return FALSE;  // WebKit's default answer
  }
  const char* uri = webkit_web_view_get_uri(view);
  if (grant_media_request(uri ? uri : "", media))
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

WebKitWebView* new_view(WebKitWebContext* web, WebKitUserContentManager* content, const std::string& user_agent,
                        bool automation) {
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                                            "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_user_agent(settings, user_agent.c_str());
  webkit_settings_set_enable_developer_extras(settings, automation ? TRUE : FALSE);
  // voice notes: the microphone through getUserMedia and MediaRecorder; under automation WebKit's
  // mock capture devices stand in for a microphone
  webkit_settings_set_enable_media_stream(settings, TRUE);
  enable_feature(settings, "MediaRecorder");
  if (automation) {
    enable_feature(settings, "MockCaptureDevices");
    // a driven window under a bare X server never holds the focus that capture otherwise waits for
    enable_feature(settings, "GetUserMediaRequiresFocus", FALSE);
  }
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(view, "event", G_CALLBACK(on_view_event), nullptr);
  return view;
}

}  // namespace

AppWindow* create_app_window(GtkApplication* app, WebKitWebContext* web, const WindowConfig& config, bool automation,
                             ChannelHost& host, const WindowExtras& extras) {
  auto* data = new WindowData{};
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(app));
  data->record.label = config.label;
  data->record.window = window;
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  data->channel = install_channel(content, data->record, host);
  if (!extras.start_script.empty()) {
    WebKitUserScript* script =
        webkit_user_script_new(extras.start_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  WebKitWebView* view = new_view(web, content, config.user_agent, automation);
  g_object_unref(content);
  data->record.view = view;
  attach_view(data->channel, view);
  if (extras.keep_above) gtk_window_set_keep_above(window, TRUE);
  if (extras.undecorated) gtk_window_set_decorated(window, FALSE);
  if (extras.transparent) {
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window))))
      gtk_widget_set_visual(GTK_WIDGET(window), rgba);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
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
    content_root = overlay;
  } else {
    content_root = GTK_WIDGET(view);
  }
  gtk_widget_set_size_request(content_root, config.min_width, config.min_height);
  gtk_container_add(GTK_CONTAINER(window), content_root);
  if (config.overlay_title_bar) add_title_buttons(window, view, content_root, config);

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
  gtk_widget_show_all(extras.start_hidden ? content_root : GTK_WIDGET(window));
  return &data->record;
}

AppWindow* create_web_window(GtkApplication* app, WebKitWebContext* web, const std::string& label,
                             const std::string& url, const std::string& title, bool automation, int width,
                             int height, int min_width, int min_height) {
  auto* data = new WindowData{};
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(app));
  data->record.label = label;
  data->record.window = window;
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_default_size(window, width, height);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitWebView* view = new_view(web, content, kUserAgent, automation);
  g_object_unref(content);
  data->record.view = view;
  gtk_widget_set_size_request(GTK_WIDGET(view), min_width, min_height);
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
