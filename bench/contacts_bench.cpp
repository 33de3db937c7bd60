// contacts_list over an address book of 5,000 contacts through the command dispatcher, against
// e_book_client_get_contacts_sync of the same book called directly on a connected client, in
// interleaved pairs. The store is the tests' own EDS (a private session bus, pim/test_eds.hpp).
// bench/pim_bench.sh runs it.
//   orvane_contacts_bench [pairs] [contacts]   (default 11 5000)
#include <cstdio>
#include <cstdlib>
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

  const auto r = orvane_bench::pairs(
      pairs,
      [&] {
        const auto t = Clock::now();
        ours_count = orvane_bench::call(dispatcher, "contacts_list", nlohmann::json::object()).size();
        return ms_since(t);
      },
      [&] {
        const auto t = Clock::now();
        GSList* list = nullptr;
        GError* error = nullptr;
        if (!e_book_client_get_contacts_sync(client.get(), "(contains \"x-evolution-any-field\" \"\")", &list,
                                             nullptr, &error)) {
          std::fprintf(stderr, "get_contacts: %s\n", error->message);
          std::exit(1);
        }
        direct_count = g_slist_length(list);
        g_slist_free_full(list, g_object_unref);
        return ms_since(t);
      });
  dispatcher.shutdown();
  const bool met = r.ratio <= 1.3;
  std::printf("contacts_list over %d contacts, made in %.0f ms\n", count, filled_ms);
  std::printf("  ours %.1f ms (%zu contacts), direct %.1f ms (%zu contacts): ratio %.2f, target 1.30 or less: %s%s\n",
              r.ours, ours_count, r.peer, direct_count, r.ratio, met ? "met" : "NOT met",
              orvane_bench::pairs_note(r).c_str());
  char value[64];
  std::snprintf(value, sizeof value, "%.2f", r.ratio);
  orvane_bench::record_figure("contacts_list of 5,000 contacts / get_contacts_sync", value, "≤ 1.30",
                              met ? "met" : "NOT met");
  return 0;
}
