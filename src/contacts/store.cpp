/*
 * Lists, reads, changes and deletes contacts held by the enabled address books. Reading begins by
 * turning a missing consent into an error token, while changing begins in check_change_consent,
 * which may put the question to the user and throws unless the status ends up authorized. For a
 * single contact, find hands back the book along with the card, so a write goes to the book the
 * card came from. A listing gathers the books' cards, converts them in convert and sorts the
 * dictionaries. Book clients outlive a call, so one whose connection failed is forgotten and the
 * books are gone through once more.
 */
#include "contacts/store.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "contacts/state.hpp"
#include "contacts/vcard.hpp"
#include "pim/localized.hpp"
#include "pim/state.hpp"

namespace orvane::contacts {

namespace {

using nlohmann::json;
using namespace pim;

// Every contact of a book.
constexpr const char* kEveryContact = "(contains \"x-evolution-any-field\" \"\")";

constexpr Localized kRefused = {
    "연락처 접근 권한이 없습니다 — ORVANE 설정 > 개인정보 보호 > 연락처에서 허용하세요.",
    "ORVANE may not change your contacts — allow it in ORVANE Settings > Privacy > Contacts.",
    "連絡先へのアクセス権限がありません — ORVANE の設定 > プライバシー > 連絡先で許可してください。"};

// A copy, so the text outlives g_clear_error; update and remove take it before they clear the
// error.
std::string message_of(const GError* e) { return e && e->message ? e->message : "unknown error"; }

// An error of the connection rather than of the book: the client is made again.
bool stale(const GError* e) {
  // Any error outside this test, including the other E_CLIENT_ERROR codes, leaves the client in
  // use.
  return e && (e->domain == G_DBUS_ERROR || e->domain == G_IO_ERROR ||
               (e->domain == E_CLIENT_ERROR && e->code == E_CLIENT_ERROR_DBUS_ERROR));
}

json error_answer(std::string_view token) { return json{{"error", std::string(token)}}; }

// The consent's status as reading sees it: never asked.
std::optional<std::string> read_refusal(PimState& pim) {
  // A value returned here is the token that goes into the error answer unchanged; nullopt lets the
  // reading go on.
  const std::string status = pim.consent().status(Service::Contacts);
  if (status == kAuthorized) return std::nullopt;
  return status;
}

// A change asks first while the consent is not determined.
void check_change_consent(ContactsState& contacts, PimState& pim, std::string_view lang) {
  std::string status = pim.consent().status(Service::Contacts);
  // The answer replaces the first status, so a fresh grant goes straight on to the change, and a
  // status still not determined is reported as the question timing out.
  if (status == kNotDetermined) status = pim.request(Service::Contacts, lang, contacts.ask_limit);
  if (status == kAuthorized) return;
  if (status == kNotDetermined) throw ChangeError("연락처 권한 요청 시간 초과");
  throw ChangeError(kRefused.in(lang));
}

struct Found {
  Book book;
  Ref<EContact> contact;
};

// The contact `id` in the first enabled book that has it.
std::optional<Found> find(ContactsState& contacts, const std::string& id) {
  // Two rounds at most: the second runs only when a client was forgotten in the first, and a
  // contact found in a later book ends the search before that.
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool again = false;
    for (auto& book : contacts.books.enabled()) {
      EContact* contact = nullptr;
      GError* error = nullptr;
      if (e_book_client_get_contact_sync(book.client.get(), id.c_str(), &contact, nullptr, &error) && contact) {
        return Found{std::move(book), Ref<EContact>(contact)};
      }
      if (stale(error)) {
        contacts.books.forget(book.uid);
        again = true;
      }
      // Clearing also sets the pointer back to null, and a book that merely lacks the contact lets
      // the loop move on to the next.
      g_clear_error(&error);
    }
    if (!again) break;
  }
  return std::nullopt;
}


struct Entry {
  std::string key;  // the full name's collation key
  json dict;
};

// The dictionaries of `cards` into `out`, letting the cards go; a large book in parts on threads of their own (reading a
// card is most of a listing's work, and cards are independent).
void convert(const std::vector<EVCard*>& cards, std::string_view lang, Entry* out) {
  constexpr std::size_t kPerThread = 500;
  const auto run = [&](std::size_t from, std::size_t to) {
    // Each thread writes only its own range of the output and releases its own cards, so no lock
    // is needed; the output must already have its full size.
    for (std::size_t i = from; i < to; ++i) {
      out[i].dict = contact_dict(cards[i], lang, false);
      const std::string& full = out[i].dict["fullName"].get_ref<const std::string&>();
      // The key is made once per contact, so that sorting compares plain bytes instead of
      // collating two names at each comparison.
      gchar* key = g_utf8_collate_key(full.c_str(), static_cast<gssize>(full.size()));
      out[i].key = key ? key : "";
      g_free(key);
      g_object_unref(cards[i]);
    }
  };
  const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
  // Rounded up to parts of 500 with a ceiling of eight: 500 cards make one part, 1200 make three
  // of 400 if the hardware has three threads. No cards make zero parts, which the branch below
  // handles as an empty run.
  const std::size_t parts = std::min<std::size_t>({hardware, 8, (cards.size() + kPerThread - 1) / kPerThread});
  if (parts <= 1) {
    run(0, cards.size());
    return;
  }
  std::vector<std::thread> threads;
  const std::size_t step = (cards.size() + parts - 1) / parts;
  for (std::size_t p = 1; p < parts; ++p) {
    threads.emplace_back(run, std::min(cards.size(), p * step), std::min(cards.size(), (p + 1) * step));
  }
  // The caller's thread takes the first part itself; the joins must come before returning, because
  // the threads use the cards and the language through references.
  run(0, std::min(cards.size(), step));
  for (auto& t : threads) t.join();
}

}  // namespace

json list_answer(ContactsState& contacts, PimState& pim, std::string_view lang) {
  if (auto refused = read_refusal(pim)) return error_answer(*refused);
  EdsScope scope;
  std::vector<Entry> entries;
  std::size_t books = 0, failed = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A second round starts from nothing, otherwise the books already read in the first would
    // appear twice.
    entries.clear();
    books = failed = 0;
    bool again = false;
    for (auto& book : contacts.books.enabled()) {
      ++books;
      GSList* list = nullptr;
      GError* error = nullptr;
      if (!e_book_client_get_contacts_sync(book.client.get(), kEveryContact, &list, nullptr, &error)) {
        if (stale(error)) {
          contacts.books.forget(book.uid);
          again = true;
        }
        std::fprintf(stderr, "[orvane] address book %s skipped: %s\n", book.name.c_str(), message_of(error).c_str());
        g_clear_error(&error);
        ++failed;
        continue;
      }
      std::vector<EVCard*> cards;
      for (GSList* l = list; l; l = l->next) cards.push_back(E_VCARD(l->data));
      const std::size_t first = entries.size();
      entries.resize(first + cards.size());
      convert(cards, lang, entries.data() + first);
      // Only the list's nodes are freed, since convert has already released the contacts
      // themselves.
      g_slist_free(list);
    }
    if (!again) break;
  }
  // One readable book is enough for an answer. With three books and two failures the third is
  // listed; with no enabled book the answer is an empty list, not an error.
  if (books > 0 && failed == books) return error_answer("fetch");
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    // Names with equal keys fall back to the id, which keeps their order the same from one listing
    // to the next.
    if (a.key != b.key) return a.key < b.key;
    return a.dict["id"].get_ref<const std::string&>() < b.dict["id"].get_ref<const std::string&>();
  });
  json out = json::array();
  out.get_ref<json::array_t&>().reserve(entries.size());
  for (auto& e : entries) out.push_back(std::move(e.dict));
  json answer = json::object();
  answer["contacts"] = std::move(out);
  return answer;
}

json get_answer(ContactsState& contacts, PimState& pim, std::string_view lang, const std::string& id) {
  if (auto refused = read_refusal(pim)) return error_answer(*refused);
  if (id.empty()) return error_answer("bad-id");
  EdsScope scope;
  auto found = find(contacts, id);
  if (!found) return error_answer("not-found");
  return json{{"contact", contact_dict(E_VCARD(found->contact.get()), lang, true)}};
}

json update(ContactsState& contacts, PimState& pim, std::string_view lang, const std::string& id,
            const std::string& payload_text) {
  check_change_consent(contacts, pim, lang);
  // With exceptions off, broken JSON comes back as a discarded value, so it is reported as a
  // ChangeError like the other failures.
  const json payload = json::parse(payload_text, nullptr, false);
  if (payload.is_discarded() || !payload.is_object()) throw ChangeError("연락처 수정 데이터를 해석할 수 없습니다");
  EdsScope scope;
  std::optional<Found> found;
  try {
    found = find(contacts, id);
  } catch (const EdsError& e) {
    throw StoreUnavailable(e.what());
  }
  if (!found) throw ChangeError("해당 연락처를 찾을 수 없습니다: " + id);
  EContact* contact = found->contact.get();
  // This changes the fetched copy in memory alone; the book sees the whole update in the single
  // call below.
  apply_update(E_VCARD(contact), payload, lang);
  GError* error = nullptr;
  if (!e_book_client_modify_contact_sync(found->book.client.get(), contact, E_BOOK_OPERATION_FLAG_NONE, nullptr,
                                         &error)) {
    const std::string message = message_of(error);
    if (stale(error)) contacts.books.forget(found->book.uid);
    g_clear_error(&error);
    throw ChangeError("연락처 수정 실패: " + message);
  }
  // As saved (the book may have changed it: a revision, a picture moved to a file).
  EContact* saved = nullptr;
  // The error pointer is still null here, because the failing branch above does not fall through.
  if (e_book_client_get_contact_sync(found->book.client.get(), id.c_str(), &saved, nullptr, &error) && saved) {
    Ref<EContact> again(saved);
    return contact_dict(E_VCARD(saved), lang, true);
  }
  g_clear_error(&error);
  // The save has succeeded by now, so a failed second read does not fail the update; the answer
  // comes from the copy that was sent.
  return contact_dict(E_VCARD(contact), lang, true);
}

void remove(ContactsState& contacts, PimState& pim, std::string_view lang, const std::string& id) {
  check_change_consent(contacts, pim, lang);
  EdsScope scope;
  std::optional<Found> found;
  try {
    found = find(contacts, id);
  } catch (const EdsError& e) {
    throw StoreUnavailable(e.what());
  }
  if (!found) throw ChangeError("해당 연락처를 찾을 수 없습니다: " + id);
  GError* error = nullptr;
  if (!e_book_client_remove_contact_by_uid_sync(found->book.client.get(), id.c_str(), E_BOOK_OPERATION_FLAG_NONE,
                                                nullptr, &error)) {
    const std::string message = message_of(error);
    if (stale(error)) contacts.books.forget(found->book.uid);
    g_clear_error(&error);
    throw ChangeError("연락처 삭제 실패: " + message);
  }
}

}  // namespace orvane::contacts
