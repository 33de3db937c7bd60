/*
 * Connects the four contact commands to the store. Each handler reads its arguments, looks up the
 * language and the two shared states, and runs the store call inside a wrapper that rewords its
 * exceptions. The reading commands then pass the answer through parse_inproc, which turns error
 * tokens into messages; the changing ones report failure by exception alone.
 */
#include "contacts/commands.hpp"

#include <string>

#include "contacts/answers.hpp"
#include "contacts/state.hpp"
#include "contacts/store.hpp"
#include "lib/ui_lang.hpp"
#include "pim/eds.hpp"
#include "pim/state.hpp"

namespace orvane {

namespace {

using nlohmann::json;

// Falls back to English when no UI language state is registered.
std::string lang_of(const CallContext& ctx) {
  auto ui = ctx.states.try_get<UiLangState>();
  return ui ? ui->effective() : "en";
}

std::string checked_id(const Args& args) {
  std::string id = args.get<std::string>("id");
  // EDS takes C strings: the text after a NUL would name another contact.
  if (id.find('\0') != std::string::npos) throw std::invalid_argument("잘못된 연락처 식별자");
  return id;
}

// Rewords only EdsError; any other exception passes through unchanged.
template <class Work>
json read_work(Work&& work) {
  try {
    return work();
  } catch (const pim::EdsError& e) {
    throw std::runtime_error(std::string("연락처 작업 실행 실패: ") + e.what());
  }
}

// Unlike read_work, this tells an unreachable store from a refused or failed change, so the user
// learns which package is needed.
template <class Work>
json change_work(Work&& work) {
  try {
    return work();
  } catch (const contacts::StoreUnavailable& e) {
    throw std::runtime_error(
        std::string("evolution-data-server 에 연결할 수 없습니다 (evolution-data-server 패키지 필요): ") + e.what());
  } catch (const contacts::ChangeError& e) {
    throw std::runtime_error(std::string("연락처 연동 실패: ") + e.what());
  } catch (const pim::EdsError& e) {
    throw std::runtime_error(std::string("연락처 연동 실패: ") + e.what());
  }
}

json contacts_list(const Args&, const CallContext& ctx) {
  const std::string lang = lang_of(ctx);
  auto& contacts = ctx.states.get<ContactsState>();
  auto& pim = ctx.states.get<pim::PimState>();
  json answer = read_work([&] { return contacts::list_answer(contacts, pim, lang); });
  // Token errors are raised here, outside read_work, and so do not get its prefix.
  return contacts::parse_inproc(std::move(answer), "contacts", lang);
}

json contacts_get(const Args& args, const CallContext& ctx) {
  const std::string id = checked_id(args);
  const std::string lang = lang_of(ctx);
  auto& contacts = ctx.states.get<ContactsState>();
  auto& pim = ctx.states.get<pim::PimState>();
  json answer = read_work([&] { return contacts::get_answer(contacts, pim, lang, id); });
  return contacts::parse_inproc(std::move(answer), "contact", lang);
}

json contacts_update(const Args& args, const CallContext& ctx) {
  const std::string id = checked_id(args);
  // The payload is JSON inside a string; it goes to the store unparsed, and a malformed one is
  // reported from there.
  const std::string payload = args.get<std::string>("payload");
  const std::string lang = lang_of(ctx);
  auto& contacts = ctx.states.get<ContactsState>();
  auto& pim = ctx.states.get<pim::PimState>();
  return change_work([&] { return contacts::update(contacts, pim, lang, id, payload); });
}

json contacts_delete(const Args& args, const CallContext& ctx) {
  const std::string id = checked_id(args);
  const std::string lang = lang_of(ctx);
  auto& contacts = ctx.states.get<ContactsState>();
  auto& pim = ctx.states.get<pim::PimState>();
  return change_work([&] {
    // remove returns nothing, so the command answers null on success and failure travels as an
    // exception.
    contacts::remove(contacts, pim, lang, id);
    return json(nullptr);
  });
}

}  // namespace

void register_contacts_commands(Dispatcher& d) {
  d.register_command("contacts_list", contacts_list);
  d.register_command("contacts_get", contacts_get);
  d.register_command("contacts_update", contacts_update);
  d.register_command("contacts_delete", contacts_delete);
}

}  // namespace orvane
