/*
 * Implements the mail commands: listing accounts and inbox messages, reading one message, creating
 * a draft, and reading and saving the settings. The four commands that touch mail check their
 * arguments first, then run inside guarded, which asks for consent through require_consent and
 * turns failures into messages in the UI language. The account list is read from its file on each
 * call, so a saved change applies from the next command on. MailState holds what they share: the
 * file's path, the launcher and the lock for saving.
 */
#include "mail/commands.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <set>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "lib/context.hpp"
#include "lib/records.hpp"
#include "lib/ui_lang.hpp"
#include "mail/launcher.hpp"
#include "mail/maildir.hpp"
#include "mail/message.hpp"
#include "mail/state.hpp"
#include "mail/texts.hpp"
#include "pim/state.hpp"

namespace orvane {

namespace fs = std::filesystem;
using nlohmann::json;

// An override set by set_accounts_file wins, and an empty one means the default place. The path is
// returned by value, so the caller holds no reference into the guarded field.
fs::path MailState::accounts_file() const {
  std::lock_guard lock(mutex_);
  if (!file_.empty()) return file_;
  return app_data_dir(ORVANE_BUNDLE_ID) / "mail-accounts.json";
}

void MailState::set_accounts_file(fs::path file) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
}

namespace mail {

namespace {

// Applies to each of the to, cc and bcc lists separately and counts only the addresses that were
// kept.
constexpr std::size_t kMaxRecipients = 100;
constexpr std::size_t kMaxAddressBytes = 320;
constexpr std::size_t kMaxSubjectBytes = 998;
constexpr std::size_t kMaxBodyBytes = 1000000;
// Counted in UTF-16 units, unlike the byte limits above. Longer content is cut when a message is
// read, whereas a subject or body over its limit is refused.
constexpr std::size_t kContentUnits = 200000;

std::string trim(const std::string& s) {
  const auto ws = " \t\r\n\v\f";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

bool starts_with_mailto(const std::string& s) {
  return s.size() >= 7 && g_ascii_strncasecmp(s.c_str(), "mailto:", 7) == 0;
}

// A recipient (or sender) worth keeping. xdg-email reads a leading "-" as an option and a leading
// "mailto:" as a whole address with its own fields, so neither is an address there.
bool usable(const std::string& a) {
  // The length is in bytes, and the address is expected to be trimmed already, since the "-" and
  // "mailto:" tests look only at its start. Line breaks are refused because an address has to fit
  // within a header line.
  return !a.empty() && a.find('@') != std::string::npos && a.find_first_of("\r\n") == std::string::npos &&
         a.size() <= kMaxAddressBytes && a[0] != '-' && !starts_with_mailto(a);
}

// Unusable items are dropped without an error, and reading stops at the limit, so later addresses
// are ignored. A value that is not an array gives an empty list.
std::vector<std::string> usable_list(const json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& item : list) {
    if (!item.is_string()) continue;
    std::string a = trim(item.get<std::string>());
    if (!usable(a)) continue;
    out.push_back(std::move(a));
    if (out.size() == kMaxRecipients) break;
  }
  return out;
}

}  // namespace

// The recipient test runs on the filtered lists, so a draft whose only recipient is "bob" is
// refused as having none. The subject and body are kept untrimmed and measured in bytes: at 3
// bytes for a Korean syllable in UTF-8, 998 bytes hold 332 of them.
ValidDraft validate_draft(const json& input, const std::string& lang) {
  ValidDraft d;
  d.account_id = trim(input.value("accountId", ""));
  d.sender = trim(input.value("sender", ""));
  d.to = usable_list(input.value("to", json::array()));
  d.cc = usable_list(input.value("cc", json::array()));
  d.bcc = usable_list(input.value("bcc", json::array()));
  d.subject = input.value("subject", "");
  d.body = input.value("body", "");
  if (d.account_id.empty() || !usable(d.sender)) throw std::invalid_argument(kChooseSender.in(lang));
  if (d.to.empty() && d.cc.empty() && d.bcc.empty()) throw std::invalid_argument(kNeedRecipient);
  if (d.subject.size() > kMaxSubjectBytes) throw std::invalid_argument(kSubjectTooLong);
  if (d.body.size() > kMaxBodyBytes) throw std::invalid_argument(kBodyTooLong);
  return d;
}

}  // namespace mail

namespace {

using namespace mail;

// Uses try_get so that a registry without the UI language still works, in English.
std::string lang_of(const CallContext& ctx) {
  auto ui = ctx.states.try_get<UiLangState>();
  return ui ? ui->effective() : "en";
}

// The consent for mail ("automation"), asked while not determined.
void require_consent(const CallContext& ctx, const std::string& lang) {
  // The user is asked only while the status is undetermined; a decision already made is taken as
  // it stands. Anything but authorized throws, and "restricted" keeps its own token so that its
  // message can differ from a plain denial.
  auto& pim = ctx.states.get<pim::PimState>();
  std::string status = pim.consent().status(pim::Service::Automation);
  if (status == pim::kNotDetermined) status = pim.request(pim::Service::Automation, lang, pim.request_limit);
  if (status == pim::kAuthorized) return;
  throw MailError(status == pim::kRestricted ? "restricted" : "denied");
}

// Runs a command's work: a MailError becomes its message, any other failure the command's
// "... 실행 실패: " text with the cause; argument messages pass through.
template <class Work>
json guarded(const CallContext& ctx, const Localized& failed, Work&& work) {
  // The order of the handlers matters: the general std::exception handler has to come last, or it
  // would swallow the two special cases. What a handler throws is not caught by the handlers
  // beside it, so a message is never prefixed twice.
  const std::string lang = lang_of(ctx);
  try {
    return work(lang);
  } catch (const MailError& e) {
    throw std::runtime_error(error_message(e.token(), e.detail(), lang));
  } catch (const std::invalid_argument&) {
    throw;
  } catch (const std::exception& e) {
    throw std::runtime_error(failed.in(lang) + e.what());
  }
}

// Ids are unique in what read_accounts returns, so the first match is the only one.
Account account_of(const CallContext& ctx, const std::string& id) {
  for (auto& a : read_accounts(ctx.states.get<MailState>().accounts_file())) {
    if (a.id == id) return a;
  }
  throw MailError("account-not-found");
}

fs::path inbox_of(const Account& account) {
  auto inbox = find_inbox(account.maildir);
  if (!inbox) throw MailError("mailbox-not-found");
  return *inbox;
}

json summary(const Entry& e, const Parsed& p, const std::string& account_id) {
  struct stat st {};
  // A file that has gone by now reports size 0 instead of failing the whole summary. Sizes above
  // INT32_MAX are capped at it further down.
  const std::int64_t size = ::stat(e.path.c_str(), &st) == 0 ? st.st_size : 0;
  std::string date;
  // The time from the parsed message is preferred, then the entry's own time, cut from
  // microseconds to seconds: 1700000000500000 becomes 1700000000. With neither, the date stays
  // empty.
  if (p.received_unix) {
    date = format_utc(*p.received_unix);
  } else if (e.time_us > 0) {
    date = format_utc(e.time_us / 1000000);
  }
  // The id comes from the unique part of the file name, without the flags, so it stays the same
  // when the message is marked read or flagged. It is sent as text.
  return {{"id", std::to_string(message_id(unique_name(e.file_name)))},
          {"messageId", p.message_id},
          {"subject", p.subject},
          {"sender", p.sender},
          {"dateReceived", date},
          {"read", has_flag(e.file_name, 'S')},
          {"flagged", has_flag(e.file_name, 'F')},
          {"size", static_cast<std::int32_t>(std::min<std::int64_t>(size, INT32_MAX))},
          {"accountId", account_id}};
}

// Parses an entry; one renamed meanwhile (read or flagged by the mail program) is looked up again.
std::optional<std::pair<Entry, Parsed>> parse_entry(const fs::path& dir, Entry e, bool with_body) {
  // Two attempts allow for one rename in between. If the entry is gone, or is found at the same
  // path, the failure had another cause and the search ends. Moving e on success is fine for the
  // retry, because a throwing parse_file leaves before the move.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      Parsed p = parse_file(e.path, with_body);
      return std::make_pair(std::move(e), std::move(p));
    } catch (const std::exception&) {
      auto again = find_entry(dir, message_id(unique_name(e.file_name)));
      if (!again || again->path == e.path) return std::nullopt;
      e = std::move(*again);
    }
  }
  return std::nullopt;
}

// Leaves out the maildir paths, which only the settings commands return.
json mail_accounts(const Args&, const CallContext& ctx) {
  return guarded(ctx, kAccountsFailed, [&](const std::string& lang) {
    require_consent(ctx, lang);
    json out = json::array();
    for (const auto& a : read_accounts(ctx.states.get<MailState>().accounts_file())) out.push_back(account_json(a, false));
    return out;
  });
}

json mail_messages(const Args& args, const CallContext& ctx) {
  const std::string lang = lang_of(ctx);
  const std::string id = trim(args.get<std::string>("accountId"));
  // Argument errors are raised before guarded, so a malformed call never brings up the consent
  // question. A NUL needs its own test because trim does not remove it.
  if (id.empty()) throw std::invalid_argument(kChooseAccount.in(lang));
  if (id.find('\0') != std::string::npos) throw std::invalid_argument(kBadAccountId.in(lang));
  const auto asked = args.optional<std::uint32_t>("limit");
  // An absent limit means 100, 0 becomes 1 and 500 becomes 100.
  const std::size_t limit = !asked ? 100 : std::clamp<std::uint32_t>(*asked, 1, 100);
  return guarded(ctx, kMessagesFailed, [&](const std::string& lang) {
    require_consent(ctx, lang);
    const Account account = account_of(ctx, id);
    const fs::path inbox = inbox_of(account);
    std::vector<json> records;
    std::set<std::int64_t> seen;
    // The limit applies to the entries fetched, before duplicates and unparsable files are left
    // out, so the answer can hold fewer records than asked for.
    for (auto& e : newest_entries(inbox, limit)) {
      // A message caught half-way through its move from new/ to cur/ is there twice: once.
      if (!seen.insert(message_id(unique_name(e.file_name))).second) continue;
      // A message that cannot be parsed is left out, so one bad file does not fail the list.
      if (auto parsed = parse_entry(inbox, std::move(e), false)) {
        records.push_back(summary(parsed->first, parsed->second, id));
      }
    }
    // Newest first by the received date (the texts compare as times), an empty date last.
    std::stable_sort(records.begin(), records.end(), [](const json& a, const json& b) {
      // When exactly one date is empty, the record that has a date goes first. Equal dates keep
      // the order of newest_entries, since the sort is stable.
      const auto& da = a["dateReceived"].get_ref<const std::string&>();
      const auto& db = b["dateReceived"].get_ref<const std::string&>();
      if (da.empty() != db.empty()) return db.empty();
      return da > db;
    });
    return json(records);
  });
}

json mail_message(const Args& args, const CallContext& ctx) {
  const std::string lang = lang_of(ctx);
  const std::string id = trim(args.get<std::string>("accountId"));
  const std::int64_t message = args.get<std::int64_t>("messageId");
  // Refused before consent is asked or the mailbox is searched.
  if (id.empty() || message < 1) throw std::invalid_argument(kBadMessageId.in(lang));
  if (id.find('\0') != std::string::npos) throw std::invalid_argument(kBadAccountId.in(lang));
  return guarded(ctx, kMessageFailed, [&](const std::string& lang) {
    require_consent(ctx, lang);
    const Account account = account_of(ctx, id);
    const fs::path inbox = inbox_of(account);
    auto entry = find_entry(inbox, message);
    if (!entry) throw MailError("message-not-found");
    auto parsed = parse_entry(inbox, std::move(*entry), true);
    // A message that vanished or could not be parsed after it was found is reported just like one
    // that was not there.
    if (!parsed) throw MailError("message-not-found");
    json out = summary(parsed->first, parsed->second, id);
    // Only this command asks parse_entry for the body; the list passes false and sends no content.
    out["content"] = cut_utf16(std::move(parsed->second.content), kContentUnits);
    json to = json::array();
    for (const auto& r : parsed->second.to) to.push_back({{"name", r.name}, {"address", r.address}});
    out["to"] = std::move(to);
    return out;
  });
}

// C strings, such as the arguments of a program, end at the first NUL, so the rest of a text would
// be lost. The check runs on the validated draft, so a recipient that was already filtered out
// does not count.
bool holds_nul(const ValidDraft& d) {
  auto nul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
  if (nul(d.account_id) || nul(d.sender) || nul(d.subject) || nul(d.body)) return true;
  for (const auto* list : {&d.to, &d.cc, &d.bcc}) {
    if (std::any_of(list->begin(), list->end(), nul)) return true;
  }
  return false;
}

json mail_create_draft(const Args& args, const CallContext& ctx) {
  const std::string lang = lang_of(ctx);
  const ValidDraft draft = validate_draft(args.value("input"), lang);
  if (holds_nul(draft)) throw std::invalid_argument(kDraftBadChar);
  return guarded(ctx, kDraftFailed, [&](const std::string& lang) {
    require_consent(ctx, lang);
    const Account account = account_of(ctx, draft.account_id);
    if (std::find(account.email_addresses.begin(), account.email_addresses.end(), draft.sender) ==
        account.email_addresses.end()) {
      throw MailError("bad-input");
    }
    const std::string text = compose_draft(
        {account.full_name, draft.sender, draft.to, draft.cc, draft.bcc, draft.subject, draft.body});
    // Stored before the launcher runs, so the text is kept even when no mail window opens. The
    // launcher is given the fields themselves, not this file.
    const std::string unique = deliver_draft(drafts_folder(account.maildir), text);
    auto& state = ctx.states.get<MailState>();
    try {
      run_launcher(launcher_argv(state.launcher, {draft.to, draft.cc, draft.bcc, draft.subject, draft.body}),
                   state.launcher_wait);
    } catch (const std::exception& e) {
      // The draft stays in Drafts.
      throw MailError("script", e.what());
    }
    // "opened" is true whenever there is an answer, because a launcher failure has already thrown.
    // The draft id is derived from the unique name in the same way as in summary.
    return json{{"draftId", std::to_string(message_id(unique))}, {"opened", true}};
  });
}

// Only looks at the consent status and never asks for it, so opening the settings shows no
// question. The configured accounts are returned whatever the status is.
json mail_settings_get(const Args&, const CallContext& ctx) {
  auto& state = ctx.states.get<MailState>();
  const auto accounts = read_accounts(state.accounts_file());
  json list = json::array();
  for (const auto& a : accounts) list.push_back(account_json(a, true));
  json offered = json::array();
  // The desktop's identities are personal data: offered only with the consent for mail.
  if (ctx.states.get<pim::PimState>().consent().status(pim::Service::Automation) == pim::kAuthorized) {
    for (const auto& o : state.identities()) {
      // An identity counts as known by its id or by its address, so one whose address was entered
      // by hand under another id is not offered again.
      const bool known = std::any_of(accounts.begin(), accounts.end(), [&](const Account& a) {
        return a.id == o.id ||
               std::find(a.email_addresses.begin(), a.email_addresses.end(), o.address) != a.email_addresses.end();
      });
      if (!known) offered.push_back(offer_json(o));
    }
  }
  return {{"accounts", list}, {"offered", offered}};
}

json mail_settings_set(const Args& args, const CallContext& ctx) {
  // Checked before the lock is taken and the file touched, so one bad record leaves all the stored
  // accounts as they were.
  auto accounts = checked_accounts(args.value("accounts"));
  auto& state = ctx.states.get<MailState>();
  {
    // Lets one save run at a time. accounts_file takes a different mutex, so calling it here
    // cannot deadlock. Readers do not take this lock; they rely on the file being replaced as a
    // whole.
    std::lock_guard lock(state.settings_mutex);
    write_accounts(state.accounts_file(), accounts);
  }
  // Answers the accounts as stored, with trimmed ids and normalized paths, which may differ from
  // what the caller sent.
  json out = json::array();
  for (const auto& a : accounts) out.push_back(account_json(a, true));
  return out;
}

}  // namespace

void register_mail_commands(Dispatcher& d) {
  const ArgType text = ArgType::parse("string");
  const ArgType list = ArgType::parse("string[]");
  const ArgType flag = ArgType::parse("boolean");
  // validate_draft reads these fields by name and falls back to an empty value, so a field renamed
  // only here would silently read as empty there.
  d.register_record("MailDraftInput", field_record("MailDraftInput", {{"accountId", text},
                                                                       {"sender", text},
                                                                       {"to", list, false},
                                                                       {"cc", list, false},
                                                                       {"bcc", list, false},
                                                                       {"subject", text, false},
                                                                       {"body", text, false}}),
                    RecordForm::ObjectOrArray);
  // from_json reads the same names, both for these records and for the stored file, so renaming
  // one also affects the files already saved.
  d.register_record("MailAccountSetting", field_record("MailAccountSetting", {{"id", text},
                                                                             {"name", text, false},
                                                                             {"fullName", text, false},
                                                                             {"emailAddresses", list, false},
                                                                             {"maildir", text},
                                                                             {"enabled", flag, false, json(true)}}));
  d.register_command("mail_accounts", mail_accounts);
  d.register_command("mail_messages", mail_messages);
  d.register_command("mail_message", mail_message);
  d.register_command("mail_create_draft", mail_create_draft);
  d.register_command("mail_settings_get", mail_settings_get);
  d.register_command("mail_settings_set", mail_settings_set);
}

}  // namespace orvane
