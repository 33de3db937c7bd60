#include "lib/shell/island_window.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <gtk-layer-shell.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/shell/chrome.hpp"
#include "lib/shell/main_window.hpp"

namespace orvane::shell {

namespace {

GdkMonitor* monitor_of(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window)))
    return gdk_display_get_monitor_at_window(display, gdk);
  return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

// Test-only: ORVANE_REPORT_WINDOWS=1 prints each outside click seen.
void report(const char* what) {
  const char* flag = std::getenv("ORVANE_REPORT_WINDOWS");
  if (flag && std::strcmp(flag, "1") == 0) {
    std::printf("orvane: island %s\n", what);
    std::fflush(stdout);
  }
}

class IslandWindow final : public island::WindowHost {
 public:
  explicit IslandWindow(IslandWindowEnv env) : env_(env) {}

  void show() override {
    if (!record()) create();
    GtkWindow* w = record()->window;
    place(width_, height_);
    gtk_widget_show(GTK_WIDGET(w));
    gtk_window_set_keep_above(w, TRUE);
    gtk_window_stick(w);
  }

  void hide() override {
    if (AppWindow* r = record()) gtk_widget_hide(GTK_WIDGET(r->window));
  }

  bool exists() const override { return record() != nullptr; }

  void set_size(double width, double height) override {
    AppWindow* r = record();
    if (!r) return;
    width_ = std::max(1, static_cast<int>(std::lround(width)));
    height_ = std::max(1, static_cast<int>(std::lround(height)));
    gtk_widget_set_size_request(GTK_WIDGET(r->view), 1, 1);
    place(width_, height_);
  }

  island::Metrics metrics() const override {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return {};
    GdkRectangle geometry, work;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    return {static_cast<double>(std::max(0, work.y - geometry.y)), 0};
  }

  void open_main() override { show_main_window(); }

 private:
  AppWindow* record() const { return find_app_window(island::kLabel); }

  void create() {
    WindowConfig config{.label = island::kLabel,
                        .page = env_.ctx->main_window.page,
                        .title = island::kTitle,
                        .width = island::kWidth,
                        .height = island::kHeight,
                        .min_width = island::kWidth,
                        .min_height = island::kHeight,
                        .user_agent = env_.ctx->main_window.user_agent};
    width_ = island::kWidth;
    height_ = island::kHeight;
    WindowExtras extras{.start_script = island::start_script(),
                        .keep_above = true,
                        .transparent = true,
                        .undecorated = true,
                        .start_hidden = true};
    AppWindow* r = create_app_window(env_.app, env_.web, config, env_.automation, *env_.host, extras);
    GtkWindow* w = r->window;
    // Fixed size: the window's minimum and maximum are its size (set with each new size), so
    // the user cannot resize it while the commands can.
    gtk_window_set_deletable(w, FALSE);
    gtk_window_set_skip_taskbar_hint(w, TRUE);
    gtk_window_set_skip_pager_hint(w, TRUE);
    gtk_window_set_accept_focus(w, FALSE);
    gtk_window_set_focus_on_map(w, FALSE);
    gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_widget_set_can_focus(GTK_WIDGET(r->view), FALSE);
    gtk_window_stick(w);
    // On Wayland a window cannot place itself: the layer-shell protocol, where the compositor
    // has it, anchors the island at the top edge (centred), above other windows, never taking
    // the keyboard. Outside clicks are not shown to clients there.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    if (GDK_IS_WAYLAND_DISPLAY(display) && gtk_layer_is_supported()) {
      gtk_layer_init_for_window(w);
      gtk_layer_set_namespace(w, "orvane-island");
      gtk_layer_set_layer(w, GTK_LAYER_SHELL_LAYER_OVERLAY);
      gtk_layer_set_anchor(w, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
      gtk_layer_set_keyboard_mode(w, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
    }
    watch_outside_clicks();
  }

  // The top centre of the primary monitor: the horizontal centre and the top edge stay, the
  // window grows downward and to both sides.
  void place(int width, int height) {
    AppWindow* r = record();
    if (!r) return;
    GdkGeometry hints{};
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    gtk_window_set_geometry_hints(r->window, nullptr, &hints, GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    gtk_window_resize(r->window, width, height);
    GdkMonitor* monitor = monitor_of(r->window);
    if (!monitor) return;
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    gtk_window_move(r->window, geometry.x + std::max(0, (geometry.width - width) / 2), geometry.y);
  }

  // XInput2 raw button presses reach the root window's listeners wherever the click lands; one
  // is outside when the island is shown and the pointer is not over its frame.
  void watch_outside_clicks() {
    if (watching_) return;
    GdkDisplay* display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display)) return;
    Display* x = gdk_x11_display_get_xdisplay(display);
    // GDK has already agreed on XInput 2.2 or later with the server (asking again for an older
    // version is an X error): raw events are there.
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(x, "XInputExtension", &opcode, &event, &error)) return;
    xi_opcode_ = opcode;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(x, DefaultRootWindow(x), &mask, 1);
    XFlush(x);
    gdk_window_add_filter(nullptr, &IslandWindow::filter, this);
    watching_ = true;
  }

  static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* self = static_cast<IslandWindow*>(data);
    auto* xev = static_cast<XEvent*>(native);
    if (xev->type != GenericEvent || xev->xcookie.extension != self->xi_opcode_ ||
        xev->xcookie.evtype != XI_RawButtonPress)
      return GDK_FILTER_CONTINUE;
    // Wheel steps are buttons 4 to 7 on X11: not clicks.
    if (xev->xcookie.data) {
      const int button = static_cast<XIRawEvent*>(xev->xcookie.data)->detail;
      if (button >= 4 && button <= 7) return GDK_FILTER_CONTINUE;
    }
    self->clicked_somewhere();
    return GDK_FILTER_CONTINUE;
  }

  void clicked_somewhere() {
    AppWindow* r = record();
    if (!r || !gtk_widget_get_visible(GTK_WIDGET(r->window))) return;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(r->window));
    if (!gdk) return;
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
    int px = 0, py = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &px, &py);
    if (px >= frame.x && px < frame.x + frame.width && py >= frame.y && py < frame.y + frame.height) return;
    report("outside click");
    try {
      env_.events->emit_to(island::kLabel, island::kOutsideClickEvent, nullptr);
    } catch (...) {
    }
  }

  IslandWindowEnv env_;
  int width_ = island::kWidth, height_ = island::kHeight;
  bool watching_ = false;
  int xi_opcode_ = -1;
};

}  // namespace

std::shared_ptr<island::WindowHost> make_island_window_host(IslandWindowEnv env) {
  return std::make_shared<IslandWindow>(env);
}

}  // namespace orvane::shell
