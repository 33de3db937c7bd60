/*
 * Registers the commands that open, close and fold the floating windows. The two open commands
 * work out label, address and sizes on the calling thread, then hand the GTK work to the main
 * thread and wait for it. The two sticky note commands call GTK directly and act only on the
 * window that made the call. Windows are found again by label, so no list of them is kept here.
 */
#include "lib/shell/floating_windows.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include "lib/shell/main_window.hpp"
#include "window/floating.hpp"

namespace orvane::shell {

namespace {

using nlohmann::json;

// Runs `fn` on the main thread and waits for it; what it throws is thrown here.
void run_on_main(std::function<void()> fn) {
  auto done = std::make_shared<std::promise<void>>();
  auto result = done->get_future();
  on_main_thread([fn = std::move(fn), done] {
    try {
      fn();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
    throw std::runtime_error("the window system did not answer");
  // The promise carries an exception across the threads, and get() is what throws it again.
  // Without this call a failed open would look like a success.
  result.get();
}

void open_pip(const FloatingWindowsEnv& env, const window::PipWindowSpec& spec) {
  // An old window goes first: a reopened PiP always shows the new target in a fresh page.
  if (AppWindow* old = find_app_window(spec.label)) gtk_widget_destroy(GTK_WIDGET(old->window));
  // The page and user agent are the main window's own; the spec's label, start script and sizes
  // make the difference. The sticky note is also transparent and has no frame, while both kinds
  // stay above other windows.
  WindowConfig config{.label = spec.label,
                      .page = env.ctx->main_window.page,
                      .title = spec.title,
                      .width = spec.size.width,
                      .height = spec.size.height,
                      .min_width = spec.min_size.width,
                      .min_height = spec.min_size.height,
                      .user_agent = env.ctx->main_window.user_agent};
  WindowExtras extras{
      .start_script = spec.script, .keep_above = true, .transparent = spec.sticky, .undecorated = spec.sticky};
  create_app_window(env.app, env.web, config, env.automation, *env.host, extras);
}

void open_web(const FloatingWindowsEnv& env, const std::string& label, const std::string& url,
              const std::string& title) {
  // An existing window keeps its title too: the `url` and `title` passed in are used only for a
  // new one.
  if (AppWindow* existing = find_app_window(label)) {
    // Focused only: not reloaded, and left minimised or hidden if it is.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(existing->window));
    if (gdk && gtk_widget_get_visible(GTK_WIDGET(existing->window))) gdk_window_focus(gdk, GDK_CURRENT_TIME);
    return;
  }
  create_web_window(env.app, env.web_windows, label, url, title, env.automation, window::kWebWindowSize.width,
                    window::kWebWindowSize.height, window::kWebWindowMinSize.width, window::kWebWindowMinSize.height);
}

// Gives the calling window if it is the sticky note. Any other caller, or a sticky note no longer
// found, gets the same `refusal` as an exception, so the commands below need no null check.
AppWindow& sticky_caller(const CallContext& ctx, std::string_view refusal) {
  AppWindow* window = ctx.window == window::kStickyNoteLabel ? find_app_window(ctx.window) : nullptr;
  if (!window) throw std::runtime_error(std::string(refusal));
  return *window;
}

}  // namespace

void register_floating_window_commands(Dispatcher& dispatcher, FloatingWindowsEnv env) {
  dispatcher.register_command("open_pip_window", [env](const Args& args, const CallContext&) -> json {
    // Built before the main thread is involved: anything thrown here ends the command with the old
    // window still in place.
    const auto spec = window::pip_window_spec(args.get<std::string>("target"));
    run_on_main([&] { open_pip(env, spec); });
    return nullptr;
  });
  dispatcher.register_command("open_web_window", [env](const Args& args, const CallContext&) -> json {
    const auto raw = args.get<std::string>("url");
    const auto url = window::checked_web_url(raw);
    const auto title = args.optional<std::string>("title").value_or(std::string(window::kWebWindowTitle));
    // The label comes from the text as it was received, not from the checked `url`, so the same
    // text leads back to the same window.
    const auto label = window::web_window_label(raw);
    run_on_main([&] { open_web(env, label, url, title); });
    return nullptr;
  });
  // The two sticky commands are synchronous: they run on the main thread, inside the call.
  dispatcher.register_command("close_sticky_note_window", [](const Args&, const CallContext& ctx) -> json {
    // Works like the title bar's close button: GTK queues the request, and the window still exists
    // when this command returns.
    gtk_window_close(sticky_caller(ctx, window::kStickyCloseRefused).window);
    return nullptr;
  });
  dispatcher.register_command("set_sticky_note_window_collapsed", [](const Args& args, const CallContext& ctx) -> json {
    AppWindow& window = sticky_caller(ctx, window::kStickyResizeRefused);
    const auto sizes = window::sticky_note_sizes(args.get<bool>("collapsed"), args.get<double>("expandedWidth"),
                                                 args.get<double>("expandedHeight"));
    // The minimum first, so that the folded size may go below the unfolded minimum.
    gtk_widget_set_size_request(GTK_WIDGET(window.view), sizes.min_size.width, sizes.min_size.height);
    gtk_window_resize(window.window, sizes.size.width, sizes.size.height);
    return nullptr;
  });
}

}  // namespace orvane::shell
