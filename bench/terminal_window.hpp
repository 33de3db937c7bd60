// The application's window with only the terminal's commands behind its channel, as the terminal
// benchmarks that run in a window start it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "lib/context.hpp"
#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/managed_state.hpp"
#include "lib/shell/channel.hpp"
#include "lib/shell/main_window.hpp"
#include "lib/shell/web_context.hpp"
#include "lib/states/feature_states.hpp"
#include "terminal/commands.hpp"

namespace orvane_bench {

/** The context, states, dispatcher and channel host of a window whose page reaches the terminal's
 *  commands only; set `host.on_page_ready` before open(). */
struct TerminalWindowHost {
  orvane::AppContext ctx = orvane::make_context();
  orvane::StateRegistry states;
  orvane::WindowEventRouter router;
  orvane::Dispatcher dispatcher{states, router};
  WebKitWebContext* web = nullptr;
  orvane::shell::ChannelHost host;

  TerminalWindowHost() {
    orvane::manage_feature_states(states);
    orvane::register_terminal_commands(dispatcher);
    web = orvane::shell::create_app_web_context(ctx, {});
    host.dispatcher = &dispatcher;
    host.router = &router;
    host.facility = [](orvane::shell::AppWindow&, const std::string& name, const nlohmann::json&,
                       orvane::Reply reply) { reply(orvane::Answer::error("Command " + name + " not found")); };
  }

  /** Opens the application's window on the host and starts loading its page. */
  orvane::shell::AppWindow* open() {
    GtkApplication* app = gtk_application_new("dev.orvane.bench", G_APPLICATION_NON_UNIQUE);
    g_application_register(G_APPLICATION(app), nullptr, nullptr);
    return orvane::shell::create_app_window(app, web, ctx.main_window, false, host);
  }
};

}  // namespace orvane_bench
