#include "lib/shell_commands.hpp"

#include "lib/ui_lang.hpp"

namespace orvane {

void register_shell_commands(Dispatcher& dispatcher) {
  // Stored as received; only the quit confirmation reads it.
  dispatcher.register_command("set_ui_lang", [](const Args& args, const CallContext& ctx) -> nlohmann::json {
    ctx.states.get<UiLangState>().set(args.get<std::string>("lang"));
    return nullptr;
  });
}

}  // namespace orvane
