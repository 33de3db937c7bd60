// The terminal commands that end, move and list sessions.
#include "terminal/commands.hpp"

#include "lib/context.hpp"
#include "terminal/close.hpp"
#include "terminal/list.hpp"

namespace orvane {

namespace {

using nlohmann::json;

// An absent value becomes a JSON null, so the key is still there in the row.
json optional_text(const std::optional<std::string>& text) { return text ? json(*text) : json(); }

}  // namespace

void register_terminal_session_commands(Dispatcher& d) {
  d.register_command("terminal_close", [](const Args& args, const CallContext& ctx) -> json {
    terminal::close_session(ctx.states.get<TerminalState>(), terminal::application_data_dir(),
                            args.get<std::string>("id"));
    return nullptr;
  });
  // The session goes to the window the call came from; the caller can't name another one.
  d.register_command("terminal_adopt", [](const Args& args, const CallContext& ctx) -> json {
    terminal::adopt_session(ctx.states.get<TerminalState>(), args.get<std::string>("id"), ctx.window);
    return nullptr;
  });
  // A call without "keepIds" is treated like one with an empty list, while "beforeMs" is read as a
  // required argument. The command's answer is what prune_sessions returns.
  d.register_command("terminal_prune", [](const Args& args, const CallContext& ctx) -> json {
    auto keep = args.optional<std::vector<std::string>>("keepIds").value_or(std::vector<std::string>{});
    return terminal::prune_sessions(ctx.states.get<TerminalState>(), ctx.window, args.get<std::uint64_t>("beforeMs"),
                                    keep);
  });
  d.register_command("terminal_list", [](const Args&, const CallContext& ctx) -> json {
    // Starting from an explicit array makes the answer [] when there are no sessions; a default
    // json would be null.
    json rows = json::array();
    for (const auto& s : terminal::list_sessions(ctx.states.get<TerminalState>())) {
      rows.push_back({{"id", s.id},
                      {"pid", s.pid},
                      {"agent", optional_text(s.agent)},
                      {"active", s.active},
                      {"resumeSessionId", optional_text(s.resume_session_id)}});
    }
    return rows;
  });
}

}  // namespace orvane
