// contacts_list over an address book of 5,000 contacts through the command dispatcher, against
// e_book_client_get_contacts_sync of the same book called directly on a connected client, in
// interleaved pairs: once the fetch alone (EContact parses a card only when a field is asked
// for), once with the fields that the listing reads taken through EContact's accessors. The store is the tests' own EDS (a private session bus, pim/test_eds.hpp).
// bench/pim_bench.sh runs it.
//   orvane_contacts_bench [pairs] [contacts]   (default 11 5000)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "contacts/commands.hpp"
#include "dispatch.hpp"
#include "lib/managed_state.hpp"
#include "lib/states/feature_states.hpp"
#include "pim/books.hpp"
#include "pim/eds.hpp"
#include "pim/state.hpp"
#include "pim/test_books.hpp"
#include "pim/test_eds.hpp"
#include "timing.hpp"

namespace {

using namespace orvane;
using orvane_bench::Clock;
using orvane_bench::ms_since;

// A card as address books hold them: names, an organization, two phones (one with its own
// label), an e-mail, a structured address, a web address, a birthday and a property of another
// program's.
std::string card(int i) {
  const std::string n = std::to_string(i);
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bench-" + n + "\r\nFN:Given" + n + " Family" + n + "\r\nN:Family" + n +
         ";Given" + n + ";;;\r\nORG:Company " + n + ";Sales\r\nTITLE:Manager\r\nTEL;TYPE=CELL:+1 555 " + n +
         "\r\nitem1.TEL:+1 444 " + n + "\r\nitem1.X-ABLabel:Desk\r\nEMAIL;TYPE=INTERNET,WORK:person" + n +
         "@example.org\r\nADR;TYPE=HOME:;;" + n + " Main Street;Springfield;IL;62701;USA\r\nURL:https://example.org/" +
         n + "\r\nBDAY:1980-05-17\r\nX-OTHER-PROGRAM:value " + n + "\r\nEND:VCARD\r\n";
}

// What a program using libebook directly does to show the same list: every field the listing
// reads, through EContact's own accessors (which parse the card as ours does).
std::size_t read_fields(EContact* c) {
  std::size_t n = 0;
  for (EContactField f : {E_CONTACT_UID, E_CONTACT_FULL_NAME, E_CONTACT_NICKNAME, E_CONTACT_ORG, E_CONTACT_ORG_UNIT,
                          E_CONTACT_TITLE}) {
    if (auto* s = static_cast<const char*>(e_contact_get_const(c, f))) n += std::strlen(s);
  }
  if (auto* name = static_cast<EContactName*>(e_contact_get(c, E_CONTACT_NAME))) {
    n += name->family ? std::strlen(name->family) : 0;
    e_contact_name_free(name);
  }
  for (EContactField f : {E_CONTACT_TEL, E_CONTACT_EMAIL, E_CONTACT_ADDRESS, E_CONTACT_HOMEPAGE_URL}) {
    GList* attrs = e_contact_get_attributes(c, f);
    for (GList* l = attrs; l; l = l->next) {
      auto* a = static_cast<EVCardAttribute*>(l->data);
      n += g_list_length(e_vcard_attribute_get_param(a, "TYPE"));
      n += g_list_length(e_vcard_attribute_get_values(a));
    }
    g_list_free_full(attrs, reinterpret_cast<GDestroyNotify>(e_vcard_attribute_free));
  }
  if (auto* date = static_cast<EContactDate*>(e_contact_get(c, E_CONTACT_BIRTH_DATE))) {
    n += static_cast<std::size_t>(date->day);
    e_contact_date_free(date);
  }
  return n;
}

double fetch(EBookClient* client, bool read, std::size_t* count) {
  const auto t = Clock::now();
  GSList* list = nullptr;
  GError* error = nullptr;
  if (!e_book_client_get_contacts_sync(client, "(contains \"x-evolution-any-field\" \"\")", &list, nullptr,
                                       &error)) {
    std::fprintf(stderr, "get_contacts: %s\n", error->message);
    std::exit(1);
  }
  static volatile std::size_t sink = 0;  // what was read is used
  if (read) {
    for (GSList* l = list; l; l = l->next) sink = sink + read_fields(E_CONTACT(l->data));
  }
  *count = g_slist_length(list);
  g_slist_free_full(list, g_object_unref);
  return ms_since(t);
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 11;
  const int count = argc > 2 ? std::atoi(argv[2]) : 5000;
  std::string why;
  auto* eds = pim::testing::PrivateEds::shared(&why);
  if (!eds) {
    std::fprintf(stderr, "no private EDS: %s\n", why.c_str());
    return 1;
  }
  const auto fill = Clock::now();
  for (const char* book : {"book-friends", "system-address-book"}) pim::testing::clear_book(book);
  std::vector<std::string> cards;
  for (int i = 0; i < count; ++i) {
    cards.push_back(card(i));
    if (cards.size() == 500 || i + 1 == count) {
      pim::testing::add_vcards("book-friends", cards);
      cards.clear();
    }
  }
  const double filled_ms = ms_since(fill);

  StateRegistry states;
  manage_feature_states(states);
  orvane_bench::NullSink sink;
  Dispatcher dispatcher(states, sink);
  register_contacts_commands(dispatcher);
  auto& pim_state = states.get<pim::PimState>();
  pim_state.set_consent(pim::ConsentStore(eds->home() + "/privacy-consent.json", eds->home() + "/no-policy.json"));
  pim_state.consent().record(pim::Service::Contacts, pim::kAuthorized);

  pim::EdsScope scope;
  auto registry = pim::open_registry();
  pim::Ref<ESource> source(e_source_registry_ref_source(registry.get(), "book-friends"));
  auto client = pim::connect_book(source.get());
  std::size_t ours_count = 0, direct_count = 0;

  const auto ours = [&] {
    const auto t = Clock::now();
    ours_count = orvane_bench::call(dispatcher, "contacts_list", nlohmann::json::object()).size();
    return ms_since(t);
  };
  // The bare fetch (EContact reads a card only when asked), then the fetch with the same fields read.
  const auto bare = orvane_bench::pairs(pairs, ours, [&] { return fetch(client.get(), false, &direct_count); });
  std::size_t read_count = 0;
  const auto same = orvane_bench::pairs(pairs, ours, [&] { return fetch(client.get(), true, &read_count); });
  dispatcher.shutdown();
  std::printf("contacts_list over %d contacts, made in %.0f ms\n", count, filled_ms);
  const auto report = [&](const char* what, const char* figure, const orvane_bench::Pairs& r, std::size_t n) {
    const bool met = r.ratio <= 1.3;
    std::printf("  against %s: ours %.1f ms (%zu contacts), direct %.1f ms (%zu contacts): ratio %.2f, target 1.30 or "
                "less: %s%s\n",
                what, r.ours, ours_count, r.peer, n, r.ratio, met ? "met" : "NOT met",
                orvane_bench::pairs_note(r).c_str());
    char value[64];
    std::snprintf(value, sizeof value, "%.2f", r.ratio);
    orvane_bench::record_figure(figure, value, "≤ 1.30", met ? "met" : "NOT met");
  };
  report("get_contacts_sync alone", "contacts_list of 5,000 contacts / get_contacts_sync", bare, direct_count);
  report("get_contacts_sync reading the same fields", "contacts_list of 5,000 contacts / get_contacts_sync + fields",
         same, read_count);
  return 0;
}
