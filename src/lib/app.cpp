#include "lib/app.hpp"

#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "agent/commands.hpp"
#include "agent/usage.hpp"
#include "calendar/commands.hpp"
#include "contacts/commands.hpp"
#include "reminders/commands.hpp"
#include "system_stats/system_stats.hpp"
#include "credentials/commands.hpp"
#include "discord_remote/commands.hpp"
#include "git/commands.hpp"
#include "graph_db/commands.hpp"
#include "lib/context.hpp"
#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/lifecycle.hpp"
#include "mail/commands.hpp"
#include "mlx/commands.hpp"
#include "transcribe/commands.hpp"
#include "lib/managed_state.hpp"
#include "lib/services/scheduled.hpp"
#include "lib/services/shell_commands.hpp"
#include "lib/shell/chrome.hpp"
#include "lib/shell/facilities.hpp"
#include "lib/shell/floating_windows.hpp"
#include "lib/shell/island_window.hpp"
#include "lib/shell/main_window.hpp"
#include "lib/shell/tray.hpp"
#include "lib/shell/web_context.hpp"
#include "lib/states/feature_states.hpp"
#include "ontology_embedding/commands.hpp"
#include "pim/commands.hpp"
#include "pim/consent_dialog.hpp"
#include "preview/preview.hpp"
#include "preview/scheme_webkit.hpp"
#include "terminal/commands.hpp"
#include "unfurl/commands.hpp"
#include "workspace/commands.hpp"

namespace app_lib {

namespace {

using orvane::AppContext;

// The flag given by the login item.
constexpr const char* kAutostartHidden = "--autostart-hidden";
// Test-only: lets a WebDriver session drive the application.
constexpr const char* kAutomation = "--automation";

struct Options {
  bool autostart_hidden = false;
  bool automation = false;
};

struct Shell {
  Options options;
  AppContext ctx;
  orvane::StateRegistry states;
  orvane::WindowEventRouter events;
  std::unique_ptr<orvane::Dispatcher> dispatcher;
  orvane::Lifecycle lifecycle;
  orvane::shell::ChannelHost channel;
  GtkApplication* app = nullptr;
  WebKitWebContext* web = nullptr;
  WebKitWebContext* web_windows = nullptr;
  orvane::shell::AppWindow* main_window = nullptr;
  bool launched = false;
};

[[noreturn]] void fail_startup(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

// The application context is created on a thread of its own with an 8 MiB stack.
AppContext create_context_on_thread() {
  struct Job {
    std::optional<AppContext> ctx;
    std::string error;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u * 1024u * 1024u);
  pthread_t thread;
  auto body = +[](void* p) -> void* {
    auto* j = static_cast<Job*>(p);
    pthread_setname_np(pthread_self(), "app-context");
    try {
      j->ctx = orvane::make_context();
    } catch (const std::exception& e) {
      j->error = e.what();
    } catch (...) {
      j->error = "unknown error";
    }
    return nullptr;
  };
  int rc = pthread_create(&thread, &attr, body, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fail_startup("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!job.ctx) fail_startup("the generated application context panicked during its creation: " + job.error);
  return std::move(*job.ctx);
}

void report_page_ready(orvane::shell::AppWindow& window) {
  const char* report = std::getenv("ORVANE_REPORT_READY");
  if (report && std::strcmp(report, "1") == 0) {
    std::printf("orvane: page ready in window %s\n", window.label.c_str());
    std::fflush(stdout);
  }
}

// The set-up step: runs once the configured windows exist, before the ready event.
void setup(Shell& shell) {
  // The status-bar item; a desktop without a tray host runs without it.
  orvane::shell::start_tray(
      {.show = orvane::shell::show_main_window, .quit = [&shell] { g_application_quit(G_APPLICATION(shell.app)); }});
  orvane::start_heartbeat(shell.events);
  if (shell.options.autostart_hidden) {
    if (auto* main = orvane::shell::find_app_window("main")) gtk_widget_hide(GTK_WIDGET(main->window));
  }
}

// Ready: the application has finished launching. The features' start hooks run, in the order
// they registered, once per process (a WebDriver run is no launch the user sees).
void on_ready(Shell& shell) {
  shell.lifecycle.start(shell.states, {.events = shell.events, .at_launch = !shell.options.automation});
}

// Exit: the event loop is ending. The features' teardowns run, in the order they registered.
void on_exit(Shell& shell) { shell.lifecycle.exit(shell.states); }

void on_activate(GtkApplication*, gpointer user_data) {
  auto* shell = static_cast<Shell*>(user_data);
  if (shell->launched) return;
  shell->launched = true;
  orvane::shell::install_app_menu({.app = shell->app, .states = &shell->states, .events = &shell->events});
  // The configured windows first, then the set-up step, then the ready event.
  shell->main_window = orvane::shell::create_app_window(shell->app, shell->web, shell->ctx.main_window,
                                                        shell->options.automation, shell->channel);
  try {
    setup(*shell);
  } catch (const std::exception& e) {
    fail_startup(std::string("Failed to setup app: ") + e.what());
  }
  on_ready(*shell);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer user_data) {
  auto* shell = static_cast<Shell*>(user_data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell->ctx.product_name.c_str());
  int major = 0, minor = 0, micro = 0;
  std::sscanf(shell->ctx.version.c_str(), "%d.%d.%d", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer p) -> WebKitWebView* {
                     auto* s = static_cast<Shell*>(p);
                     return s->main_window ? s->main_window->view : nullptr;
                   }),
                   shell);
}

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kAutostartHidden) == 0) options.autostart_hidden = true;
    if (std::strcmp(argv[i], kAutomation) == 0) options.automation = true;
  }
  return options;
}

}  // namespace

void run(int argc, char** argv) {
  static Shell shell;  // lives for the whole process
  shell.options = parse_options(argc, argv);
  try {
    // 1. The application builder. Several processes may run side by side (each test has its own
    // data folder), so the shell does not ask the session bus for uniqueness.
    shell.app = gtk_application_new(ORVANE_BUNDLE_ID, G_APPLICATION_NON_UNIQUE);
    // 6. The nine managed states, empty, in their fixed order.
    orvane::manage_feature_states(shell.states);
    // 9. The command dispatcher, with the commands of every feature that is built.
    shell.dispatcher = std::make_unique<orvane::Dispatcher>(shell.states, shell.events);
    orvane::register_shell_commands(*shell.dispatcher);
    orvane::shell::register_window_commands(*shell.dispatcher);
    orvane::register_workspace_commands(*shell.dispatcher);
    orvane::register_preview_commands(*shell.dispatcher);
    orvane::register_credential_commands(*shell.dispatcher);
    orvane::register_discord_remote_commands(*shell.dispatcher);
    orvane::register_git_commands(*shell.dispatcher);
    orvane::register_graph_db_commands(*shell.dispatcher);
    orvane::register_ontology_embedding_commands(*shell.dispatcher);
    orvane::register_terminal_commands(*shell.dispatcher);
    orvane::register_web_fetch_commands(*shell.dispatcher);
    orvane::register_pim_commands(*shell.dispatcher);
    orvane::register_calendar_commands(*shell.dispatcher);
    orvane::register_contacts_commands(*shell.dispatcher);
    orvane::register_mail_commands(*shell.dispatcher);
    orvane::register_reminders_commands(*shell.dispatcher);
    orvane::register_mlx_commands(*shell.dispatcher);
    orvane::register_transcribe_commands(*shell.dispatcher);
    orvane::register_system_stats_commands(*shell.dispatcher);
    orvane::register_agent_commands(*shell.dispatcher);
    orvane::agent::register_usage_commands(*shell.dispatcher);
    // The features' start-up once the windows exist, their teardowns at a window's end and at exit
    // (the graph database closes first; the terminals' leftovers go before the privacy questions).
    orvane::register_graph_db_lifecycle(shell.lifecycle);
    orvane::register_terminal_lifecycle(shell.lifecycle);
    orvane::register_web_fetch_lifecycle(shell.lifecycle);
    orvane::register_mlx_lifecycle(shell.lifecycle);
    orvane::register_pim_lifecycle(shell.lifecycle);
    // Destroying any window runs the features' window hooks; closing `main` only hides it.
    orvane::shell::set_window_destroyed_hook(
        [](const std::string& label) { shell.lifecycle.window_destroyed(shell.states, label); });
    orvane::shell::install_exit_signals(shell.app);
  } catch (const std::exception& e) {
    fail_startup(std::string("error while configuring the application: ") + e.what());
  }
  // 10. The application context, on its own thread.
  shell.ctx = create_context_on_thread();
  // 11. Build: the shared web context with the application's scheme.
  try {
    shell.web = orvane::shell::create_app_web_context(shell.ctx, {.automation = shell.options.automation});
    // 7. The preview scheme, on the application windows' context only.
    orvane::register_preview_scheme(shell.web, shell.states);
    shell.web_windows = orvane::shell::create_web_windows_context(shell.ctx, {.automation = shell.options.automation});
    if (shell.options.automation) {
      g_signal_connect(shell.web, "automation-started", G_CALLBACK(on_automation_started), &shell);
    }
    shell.channel.dispatcher = shell.dispatcher.get();
    shell.channel.router = &shell.events;
    shell.channel.on_page_ready = report_page_ready;
    shell.channel.facility = orvane::shell::make_facilities({.app = shell.app,
                                                             .ctx = &shell.ctx,
                                                             .router = &shell.events,
                                                             .web_windows_context = shell.web_windows,
                                                             .automation = shell.options.automation});
    // The PiP, sticky-note and in-app web windows are built with the contexts above.
    orvane::shell::register_floating_window_commands(*shell.dispatcher, {.app = shell.app,
                                                                         .web = shell.web,
                                                                         .web_windows = shell.web_windows,
                                                                         .host = &shell.channel,
                                                                         .ctx = &shell.ctx,
                                                                         .automation = shell.options.automation});
    orvane::register_island_commands(*shell.dispatcher,
                                     orvane::shell::make_island_window_host({.app = shell.app,
                                                                             .web = shell.web,
                                                                             .host = &shell.channel,
                                                                             .ctx = &shell.ctx,
                                                                             .events = &shell.events,
                                                                             .automation = shell.options.automation}));
  } catch (const std::exception& e) {
    fail_startup(std::string("error while building the application: ") + e.what());
  }
  g_signal_connect(shell.app, "activate", G_CALLBACK(on_activate), &shell);
  g_signal_connect_swapped(shell.app, "shutdown", G_CALLBACK(+[](gpointer p) { on_exit(*static_cast<Shell*>(p)); }),
                           &shell);
  // 12. The event loop. Our own flags are not GApplication options, so only argv[0] is passed on.
  int status = g_application_run(G_APPLICATION(shell.app), 1, argv);
  std::fflush(stdout);
  std::fflush(stderr);
  // The clean-up ran at shutdown; tasks still running (a long git or file job) are not waited for.
  _exit(status == 0 ? 0 : status);
}

}  // namespace app_lib
