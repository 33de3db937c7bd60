/*
 * Connects three calendar commands to the event layer. Each one checks its arguments, runs the
 * store work, which answers with JSON text, and passes that text to the readers in answers.hpp.
 * Failures thus come in two kinds: an exception from the store work gets a prefix here, while an
 * error token inside the answer becomes a message there.
 */
#include "calendar/commands.hpp"

#include <cstdint>
#include <string>

#include "calendar/answers.hpp"
#include "calendar/events.hpp"
#include "lib/records.hpp"
#include "lib/ui_lang.hpp"
#include "pim/state.hpp"

namespace orvane {

namespace {

using nlohmann::json;

// Falls back to English when no language state has been registered.
std::string lang_of(const CallContext& ctx) {
  auto ui = ctx.states.try_get<UiLangState>();
  return ui ? ui->effective() : "en";
}

// The event layer's work; its own failures (no store) keep their cause.
template <class Work>
std::string run_store_work(Work&& work) {
  // Only the work itself runs inside this try. The callers parse the result outside it, so the
  // messages meant for the user from parse_events and parse_created_event don't get the prefix.
  try {
    return work();
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("캘린더 작업 실행 실패: ") + e.what());
  }
}

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

json calendar_upcoming(const Args& args, const CallContext& ctx) {
  // Compared as a signed 32-bit number: above 2,147,483,647 wraps below 2 and counts as 1.
  const auto days = static_cast<std::int32_t>(args.get<std::uint32_t>("days"));
  const std::string lang = lang_of(ctx);
  auto& state = ctx.states.get<pim::PimState>();
  return calendar::parse_events(run_store_work([&] { return calendar::upcoming_json(state, lang, days); }), lang);
}

json calendar_range(const Args& args, const CallContext& ctx) {
  const std::string start = args.get<std::string>("start"), end = args.get<std::string>("end");
  // A NUL byte is refused before any store work starts.
  if (start.find('\0') != std::string::npos) throw std::invalid_argument("잘못된 시작 날짜");
  if (end.find('\0') != std::string::npos) throw std::invalid_argument("잘못된 종료 날짜");
  const std::string lang = lang_of(ctx);
  auto& state = ctx.states.get<pim::PimState>();
  return calendar::parse_events(run_store_work([&] { return calendar::range_json(state, lang, start, end); }), lang);
}

json calendar_create(const Args& args, const CallContext& ctx) {
  const json& input = args.value("input");
  if (blank(input.value("title", "")) || blank(input.value("startIso", "")) || blank(input.value("endIso", ""))) {
    throw std::invalid_argument("일정 제목과 시작·종료 시각이 필요합니다.");
  }
  // The table's order, absent optional values as null.
  nlohmann::ordered_json out;
  // An ordered object keeps this sequence in the dumped text, where plain json would sort the keys
  // by name.
  for (const char* key : {"title", "startIso", "endIso", "allDay", "calendarName", "location", "notes"}) {
    out[key] = input.contains(key) ? input[key] : json(nullptr);
  }
  // `allDay` is the one optional field that must not go out as null, so an absent or null value
  // becomes false.
  if (out["allDay"].is_null()) out["allDay"] = false;
  const std::string text = out.dump();
  const std::string lang = lang_of(ctx);
  auto& state = ctx.states.get<pim::PimState>();
  return calendar::parse_created_event(run_store_work([&] { return calendar::create_json(state, lang, text); }),
                                       lang);
}

}  // namespace

void register_calendar_commands(Dispatcher& d) {
  const ArgType text = ArgType::parse("string");
  const ArgType flag = ArgType::parse("boolean");
  const ArgType optional_text = ArgType::parse("string");
  // The entries with just a name and a type are required: a call without `startIso` is refused
  // with a "missing field" message. The others carry a default, yet calendar_create fills absent
  // ones itself as well, so the two sets of defaults need to stay in step.
  d.register_record("CalendarCreateInput",
                    field_record("CalendarCreateInput", {{"title", text},
                                                         {"startIso", text},
                                                         {"endIso", text},
                                                         {"allDay", flag, false, json(false)},
                                                         {"calendarName", optional_text, false, json(nullptr)},
                                                         {"location", optional_text, false, json(nullptr)},
                                                         {"notes", optional_text, false, json(nullptr)}}));
  d.register_command("calendar_upcoming", calendar_upcoming);
  d.register_command("calendar_range", calendar_range);
  d.register_command("calendar_create", calendar_create);
}

}  // namespace orvane
