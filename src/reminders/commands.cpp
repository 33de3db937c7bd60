/*
 * Connects the dispatcher's reminder commands to the task store. Each handler reads its arguments,
 * builds a Store for that one call and does the work inside run, which turns exceptions into the
 * text the user sees. Read commands parse the store's JSON text into a value; commands that change
 * a reminder drop the store's "ok" or keep the new id, then send the change event. The event comes
 * after run has returned, so a failed change throws past it and announces nothing.
 */
#include "reminders/commands.hpp"

#include <functional>
#include <optional>
#include <stdexcept>

#include "lib/ui_lang.hpp"
#include "pim/observer.hpp"
#include "pim/state.hpp"
#include "reminders/store.hpp"

namespace orvane {

namespace reminders {

using nlohmann::json;

// Any parser error becomes a std::runtime_error carrying the parser's own message, so callers need
// not know the JSON library's exception types.
json parse_json(std::string_view text) {
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    throw std::runtime_error(std::string("미리알림 응답 파싱 실패: ") + e.what());
  }
}

// By the time this is called the change is already stored. An exception let through here would
// report a finished change as failed, and a user who tried again could create a reminder twice.
void emit_reminders_changed(EventSink& events, const std::string& id, const std::string& change) {
  try {
    events.emit(pim::kRemindersChangedEvent, {{"id", id}, {"change", change}});
  } catch (...) {
  }
}

}  // namespace reminders

namespace {

using nlohmann::json;
using reminders::Store;

// Built anew on each call, so a language switched in the settings shows in the next error text.
// Without a UiLangState the messages are in English.
Store store_of(const CallContext& ctx) {
  auto ui = ctx.states.try_get<UiLangState>();
  return Store(ctx.states.get<pim::PimState>(), ui ? ui->effective() : "en");
}

// The store's work, its failures as the user reads them.
std::string run(const std::function<std::string()>& work) {
  // The handler for std::exception stands last, because placed first it would also catch any of
  // the other types derived from it and their own prefixes would be lost.
  try {
    return work();
  } catch (const reminders::Failure& e) {
    throw std::runtime_error(std::string("미리알림 연동 실패: ") + e.what());
  } catch (const reminders::Unavailable& e) {
    throw std::runtime_error(std::string("evolution-data-server 에 연결할 수 없습니다 (evolution-data-server 설치 필요): ") +
                             e.what());
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("미리알림 작업 실행 실패: ") + e.what());
  }
}

std::string text_or_empty(const Args& args, std::string_view key) {
  return args.optional<std::string>(key).value_or("");
}

json reminders_lists(const Args&, const CallContext& ctx) {
  // The parsing stays outside run: a parse failure keeps its own message and does not gain the
  // prefix for failed work.
  return reminders::parse_json(run([&] { return store_of(ctx).lists(); }));
}

json reminders_incomplete(const Args&, const CallContext& ctx) {
  return reminders::parse_json(run([&] { return store_of(ctx).incomplete(); }));
}

json reminders_fetch(const Args& args, const CallContext& ctx) {
  // Arguments are read before run, so a missing or mistyped one reports the argument error
  // unchanged.
  const std::string list = args.get<std::string>("listName");
  return reminders::parse_json(run([&] { return store_of(ctx).fetch(list); }));
}

json reminders_create(const Args& args, const CallContext& ctx) {
  const std::string list = args.get<std::string>("listName"), title = args.get<std::string>("title");
  const std::string due = text_or_empty(args, "dueIso"), notes = text_or_empty(args, "notes");
  const auto priority = args.optional<std::int64_t>("priority");
  const std::string id = run([&] { return store_of(ctx).create(list, title, due, priority, notes); });
  reminders::emit_reminders_changed(ctx.events, id, "created");
  return id;
}

json reminders_update(const Args& args, const CallContext& ctx) {
  const std::string id = args.get<std::string>("id");
  // An absent argument and an empty one differ here: absent leaves the field as it is, while an
  // empty due or notes removes it and an empty title is ignored.
  const auto title = args.optional<std::string>("title"), due = args.optional<std::string>("due"),
             notes = args.optional<std::string>("notes");
  run([&] { return store_of(ctx).update(id, title, due, notes); });
  reminders::emit_reminders_changed(ctx.events, id, "updated");
  return nullptr;
}

json reminders_set_completed(const Args& args, const CallContext& ctx) {
  const std::string id = args.get<std::string>("id");
  const bool completed = args.get<bool>("completed");
  run([&] { return store_of(ctx).complete(id, completed); });
  // The change is named "completed" also when a reminder is reopened with false; a listener has to
  // fetch the record to learn its state.
  reminders::emit_reminders_changed(ctx.events, id, "completed");
  return nullptr;
}

json reminders_delete(const Args& args, const CallContext& ctx) {
  const std::string id = args.get<std::string>("id");
  run([&] { return store_of(ctx).remove(id); });
  reminders::emit_reminders_changed(ctx.events, id, "deleted");
  return nullptr;
}

json reminders_move(const Args& args, const CallContext& ctx) {
  const std::string id = args.get<std::string>("id"), list = args.get<std::string>("listName");
  run([&] { return store_of(ctx).move(id, list); });
  reminders::emit_reminders_changed(ctx.events, id, "moved");
  return nullptr;
}

json reminders_create_list(const Args& args, const CallContext& ctx) {
  const std::string name = args.get<std::string>("name");
  // No event follows, since the event carries a reminder's id and a new list has none.
  run([&] { return store_of(ctx).create_list(name); });
  return nullptr;
}

}  // namespace

void register_reminders_commands(Dispatcher& d) {
  d.register_command("reminders_lists", reminders_lists);
  d.register_command("reminders_incomplete", reminders_incomplete);
  d.register_command("reminders_fetch", reminders_fetch);
  d.register_command("reminders_create", reminders_create);
  d.register_command("reminders_update", reminders_update);
  d.register_command("reminders_set_completed", reminders_set_completed);
  d.register_command("reminders_delete", reminders_delete);
  d.register_command("reminders_move", reminders_move);
  d.register_command("reminders_create_list", reminders_create_list);
}

}  // namespace orvane
