/*
 * Turns the JSON arguments of terminal calls into calls on the shared session state and packs the
 * results back into JSON. Creating a session gathers its arguments into one request and adds a
 * host description built from the call context and the environment. Writing and resizing pass
 * straight through to the state and answer null. The remaining session commands are registered
 * last, by a function defined elsewhere.
 */
#include "terminal/commands.hpp"

#include <cstdlib>

#include "lib/context.hpp"
#include "terminal/sessions.hpp"
#include "terminal/ssh_handoff.hpp"

namespace orvane {

namespace {

using nlohmann::json;

terminal::Host host_of(const CallContext& ctx) {
  terminal::Host host;
  // A pointer into the context, not a copy: the host must not use it once the context's event sink
  // is gone.
  host.events = &ctx.events;
  try {
    host.data_dir = app_data_dir(ORVANE_BUNDLE_ID);
  } catch (const std::exception&) {
    // No data folder: the session runs without snapshots.
  }
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) host.runtime_dir = run;
  return host;
}

json create(const Args& args, const CallContext& ctx) {
  terminal::CreateRequest request;
  request.id = args.get<std::string>("id");
  request.shell = args.optional<std::string>("shell");
  request.args = args.optional<std::vector<std::string>>("args");
  request.cwd = args.optional<std::string>("cwd");
  if (args.has("env")) {
    for (const auto& [k, v] : args.value("env").items()) request.env.emplace_back(k, v.get<std::string>());
  }
  request.cols = args.get<std::uint16_t>("cols");
  request.rows = args.get<std::uint16_t>("rows");
  request.login_env = args.optional<bool>("loginEnv").value_or(false);
  request.ssh_password = args.optional<std::string>("sshPassword");
  request.ssh_keychain_id = args.optional<std::string>("sshKeychainId");
  auto answer = terminal::create_session(ctx.states.try_get<TerminalState>(), host_of(ctx), ctx.window, std::move(request));
  // replay is null when there is nothing to replay, which keeps that case apart from an empty
  // string.
  return {{"id", answer.id}, {"pid", answer.pid}, {"replay", answer.replay ? json(*answer.replay) : json()}};
}

}  // namespace

// Does nothing when the variable is unset or empty, the same test host_of makes for runtime_dir.
void remove_terminal_leftovers() {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) terminal::remove_orphan_secrets(run);
}

void register_terminal_commands(Dispatcher& d) {
  d.register_command("terminal_create", create);
  d.register_command("terminal_write", [](const Args& args, const CallContext& ctx) -> json {
    terminal::write_session(ctx.states.get<TerminalState>(), args.get<std::string>("id"), args.get<std::string>("data"));
    return nullptr;
  });
  d.register_command("terminal_resize", [](const Args& args, const CallContext& ctx) -> json {
    terminal::resize_session(ctx.states.get<TerminalState>(), args.get<std::string>("id"),
                             args.get<std::uint16_t>("cols"), args.get<std::uint16_t>("rows"));
    return nullptr;
  });
  register_terminal_session_commands(d);
}

}  // namespace orvane
