// mail_messages (limit 100) on a Maildir of 100,000 messages through the command dispatcher,
// against what any reader of the folder must do for the same answer: list cur/ and new/, then
// parse the same 100 files with GMime, directly; in interleaved pairs. bench/mail_bench.sh runs it.
//   orvane_mail_bench [pairs] [messages]   (default 11 100000)
#include <dirent.h>
#include <fcntl.h>
#include <gmime/gmime.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dispatch.hpp"
#include "lib/managed_state.hpp"
#include "lib/states/feature_states.hpp"
#include "mail/commands.hpp"
#include "mail/maildir.hpp"
#include "mail/message.hpp"
#include "mail/state.hpp"
#include "pim/state.hpp"
#include "timing.hpp"

namespace {

using namespace orvane;
using orvane_bench::Clock;
using orvane_bench::ms_since;
namespace fs = std::filesystem;

// A message of about 600 bytes, as a mail program leaves it: 4 in 5 read, 1 in 10 still in new/.
void fill(const fs::path& md, int messages) {
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(md / sub);
  for (int i = 0; i < messages; ++i) {
    // The leading number grows by 17 per message, which keeps the names distinct: message 3
    // becomes 1600000051.M3P42.bench.
    const std::string unique = std::to_string(1600000000 + i * 17) + ".M" + std::to_string(i % 1000000) + "P42.bench";
    const bool fresh = i % 10 == 0;
    // Of messages 0 to 9, number 0 goes to new/ without a flag suffix, number 5 to cur/ as unread
    // (":2,"), and the other eight to cur/ with the seen flag S.
    const fs::path file = md / (fresh ? "new" : "cur") / (fresh ? unique : unique + (i % 5 ? ":2,S" : ":2,"));
    // Subject and sender are encoded words, so reading them costs decoding and not just a copy.
    // The Date header is the same in every message and cannot rank them.
    std::ofstream(file, std::ios::binary)
        << "Received: from mx.example.com by mail.example.com; Tue, 14 Nov 2023 22:13:20 +0000\n"
        << "From: =?utf-8?b?6rmA66+87KSA?= <sender" << i % 300 << "@example.com>\nTo: me@example.com\n"
        << "Subject: =?utf-8?q?Report_" << i << "_caf=C3=A9?=\nDate: Tue, 14 Nov 2023 22:13:20 +0000\n"
        << "Message-ID: <" << i << "@bench.example.com>\nMIME-Version: 1.0\n"
        << "Content-Type: text/plain; charset=utf-8\n\n"
        << std::string(300, 'x') << "\n";
  }
}

// The least work a listing can do: it keeps each name but neither sorts nor stats. Both folders
// must exist, which fill() sees to.
std::size_t list_names(const fs::path& md) {
  std::vector<std::string> names;
  for (const char* sub : {"cur", "new"}) {
    DIR* d = opendir((md / sub).c_str());
    while (const dirent* e = readdir(d)) {
      // Skips "." and ".." along with hidden files. The name is copied because the entry is only
      // good until the next readdir.
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    closedir(d);
  }
  return names.size();
}

// Reads subject and sender of each file and returns how many had a subject, a count the report
// prints beside the command's own.
std::size_t parse(const std::vector<fs::path>& files) {
  std::size_t subjects = 0;
  for (const auto& f : files) {
    GMimeStream* stream = g_mime_stream_fs_open(f.c_str(), O_RDONLY, 0, nullptr);
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    // The parser holds its own reference to the stream, so the local one can go at once; the same
    // goes for the parser once the message is built.
    g_object_unref(stream);
    GMimeMessage* m = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    if (m && g_mime_message_get_subject(m)) ++subjects;
    InternetAddressList* from = m ? g_mime_message_get_from(m) : nullptr;
    // The text is made only to be freed, so that formatting the sender counts in this side's time.
    // The address list belongs to the message and must be used before the message is released.
    if (from) g_free(internet_address_list_to_string(from, nullptr, FALSE));
    if (m) g_object_unref(m);
  }
  return subjects;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 11;
  const int messages = argc > 2 ? std::atoi(argv[2]) : 100000;
  const char* work = std::getenv("WORK");
  // The process id keeps runs at the same time apart, which matters because the whole folder is
  // deleted at the end. An unset or empty WORK falls back to /tmp.
  const fs::path base = fs::path(work && *work ? work : "/tmp") / ("orvane-mail-bench-" + std::to_string(getpid()));
  const fs::path md = base / "Maildir";
  const auto made = Clock::now();
  fill(md, messages);
  const double made_ms = ms_since(made);

  StateRegistry states;
  manage_feature_states(states);
  orvane_bench::NullSink sink;
  Dispatcher dispatcher(states, sink);
  register_mail_commands(dispatcher);
  auto& pim_state = states.get<pim::PimState>();
  // The store is replaced before the consent is recorded, so the record goes to the one whose
  // files lie in the scratch folder.
  pim_state.set_consent(pim::ConsentStore(base / "privacy-consent.json", base / "no-policy.json"));
  pim_state.consent().record(pim::Service::Automation, pim::kAuthorized);
  auto& mail_state = states.get<MailState>();
  // Set before mail_settings_set, which adds the bench account.
  mail_state.set_accounts_file(base / "mail-accounts.json");
  orvane_bench::call(dispatcher, "mail_settings_set",
                     {{"accounts", {{{"id", "bench"}, {"emailAddresses", {"me@example.com"}}, {"maildir", md.string()}}}}});
  const nlohmann::json args = {{"accountId", "bench"}, {"limit", 100}};

  // The same 100 files, as the command picks them.
  std::vector<fs::path> files;
  // Picked once, outside the timing. The direct side pays for finding messages through list_names
  // instead.
  for (const auto& e : mail::newest_entries(md, 100)) files.push_back(e.path);
  mail::init_gmime();
  std::size_t ours_count = 0, peer_count = 0, listed = 0;
  // Each side takes its own time, and keeps its counts outside the lambda for the report.
  const auto r = orvane_bench::pairs(
      pairs,
      [&] {
        const auto t = Clock::now();
        ours_count = orvane_bench::call(dispatcher, "mail_messages", args).size();
        return ms_since(t);
      },
      [&] {
        const auto t = Clock::now();
        listed = list_names(md);
        peer_count = parse(files);
        return ms_since(t);
      });
  dispatcher.shutdown();
  std::error_code ec;
  // The error_code form does not throw, so a failed removal cannot lose the results, which are
  // printed after it.
  fs::remove_all(base, ec);
  // Compares the unrounded ratio: 1.304 prints as 1.30 and still reads "NOT met". The exit code is
  // 0 either way.
  const bool met = r.ratio <= 1.3;
  std::printf("mail_messages (100) on a Maildir of %d messages, made in %.0f ms\n", messages, made_ms);
  std::printf("  ours %.1f ms (%zu messages), listing %zu names + GMime on %zu files %.1f ms: ratio %.2f, target 1.30 "
              "or less: %s%s\n",
              r.ours, ours_count, listed, peer_count, r.peer, r.ratio, met ? "met" : "NOT met",
              orvane_bench::pairs_note(r).c_str());
  orvane_bench::record_ratio("mail_messages 100 of 100,000 / list + GMime", r, 1.3);
  return 0;
}
