/*
 * Answers the commands claude_usage and codex_usage with JSON about how much of an account's
 * limits is used. Each command looks in its own Cache first; on a miss it fetches, stamps
 * `fetchedAt` and stores the result, whatever its status. For Claude a credential is looked up in
 * the keyring or a file and curl asks the web service. For Codex a `codex app-server` child is
 * started and questioned in JSON lines, which a detached reader thread passes on through a
 * LineChannel. Fetch failures that are foreseen end up as a `status` in the result, not as an
 * error of the command.
 */
#include "agent/usage.hpp"

#include <errno.h>
#include <libsecret/secret.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "agent/login_env.hpp"
#include "lib/child.hpp"
#include "lib/process.hpp"

namespace orvane::agent {

namespace {

using nlohmann::json;

// Wall clock, since the value is compared with a credential's expiry time. A clock before 1970
// gives 0 instead of wrapping to a huge unsigned number.
std::uint64_t system_now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// An empty variable counts as unset.
std::optional<std::string> env_value(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  // Only a read error on the file itself is a failure; an empty file gives an empty string.
  if (in.bad()) return std::nullopt;
  return out.str();
}

// A cache slot: the last result and its `fetchedAt`.
struct Cache {
  std::mutex mutex;
  // Guarded by `mutex`. A stored value must have a numeric "fetchedAt" and a "status", because
  // fresh() reads both.
  std::optional<json> value;

  std::optional<json> fresh(std::uint64_t now) {
    std::lock_guard lock(mutex);
    if (!value) return std::nullopt;
    const std::uint64_t at = (*value)["fetchedAt"].get<std::uint64_t>();
    // If the clock was set back, `now` lies before the stamp. The age is then 0, where a plain
    // subtraction would wrap and make the entry look ancient.
    const std::uint64_t age = now > at ? now - at : 0;
    // Results that are not "ok" have a lifetime of their own, so failures are cached too and not
    // retried on every call. An entry whose age equals its lifetime is stale.
    const std::uint64_t life = (*value)["status"] == "ok" ? kUsageFreshOkMs : kUsageFreshOtherMs;
    if (age < life) return *value;
    return std::nullopt;
  }
  void store(const json& result) {
    std::lock_guard lock(mutex);
    value = result;
  }
};

// --- Claude ---------------------------------------------------------------------------------

// The item's secret: any schema, attributes as given. None when there is no item or no keyring.
std::optional<std::string> secret_item(const std::optional<std::string>& account) {
  // Built once, on the first call; the language makes this initialisation safe between threads.
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "org.freedesktop.Secret.Generic";
    // Without this flag libsecret would also require the item's schema name to match, and items
    // stored by other programs under another schema would not be found.
    s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    // The entry with a null name ends the attribute list.
    s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  // Created without free functions, so the table only borrows its strings. `account` has to stay
  // alive until the lookup is done.
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(kClaudeCredentialService));
  // With no account the search is by service alone and may return an item of any account.
  if (account) g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account->c_str()));
  GError* error = nullptr;
  gchar* secret = secret_password_lookupv_sync(&schema, attributes, nullptr, &error);
  g_hash_table_unref(attributes);
  // An error, such as no keyring service, is treated like a missing item: the secret is null and
  // the caller gets nothing.
  if (error) g_error_free(error);
  if (!secret) return std::nullopt;
  std::string out(secret);
  // The secret was allocated by libsecret and must go back through its own function, after the
  // copy above is made.
  secret_password_free(secret);
  return out;
}

// A clock given in the settings replaces the system's, both for the expiry check and for the
// cache.
std::uint64_t now_of(const UsageSettings& s) { return s.now_ms ? s.now_ms() : system_now_ms(); }

// Describes the signed-in account from ~/.claude.json, or gives null when the file, its
// "oauthAccount" object or the email address is missing. The rest may be null one by one.
json claude_account(const std::optional<std::string>& plan) {
  auto home = env_value("HOME");
  if (!home) return nullptr;
  auto text = read_text(*home + "/.claude.json");
  if (!text) return nullptr;
  json parsed = json::parse(*text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return nullptr;
  auto it = parsed.find("oauthAccount");
  if (it == parsed.end() || !it->is_object()) return nullptr;
  const json& a = *it;
  // Missing, not a string and empty all become null, so the result has a single form for "not
  // known".
  auto text_of = [&](const char* key) -> json {
    auto f = a.find(key);
    if (f == a.end() || !f->is_string() || f->get<std::string>().empty()) return nullptr;
    return *f;
  };
  json email = text_of("emailAddress");
  if (email.is_null()) return nullptr;
  json plan_value = nullptr;
  // The plan from the credential wins. The organization type is only a fallback, and a type other
  // than the two below leaves the plan null.
  if (plan) {
    plan_value = *plan;
  } else if (auto t = a.find("organizationType"); t != a.end() && t->is_string()) {
    if (*t == "claude_max") plan_value = "max";
    if (*t == "claude_pro") plan_value = "pro";
  }
  return json{{"email", email},
              {"displayName", text_of("displayName")},
              {"organization", text_of("organizationName")},
              {"plan", plan_value}};
}

json fetch_claude(const UsageSettings& settings) {
  std::vector<ClaudeCredential> found;
  const auto now = now_of(settings);
  // A credential without an expiry counts as valid; one that expires exactly now does not.
  auto valid = [&](const ClaudeCredential& c) { return !c.expires_at || *c.expires_at > now; };
  if (auto user = env_value("USER")) {
    if (auto c = keychain_credential(settings, user)) found.push_back(std::move(*c));
  }
  bool any_valid = false;
  for (const auto& c : found) any_valid = any_valid || valid(c);
  // The lookup without an account is made only when the user's own entry is missing or expired. An
  // expired entry stays in `found`, where it still decides the status and the plan.
  if (!any_valid) {
    if (auto c = keychain_credential(settings, std::nullopt)) found.push_back(std::move(*c));
  }
  // Points into `found`, so the vector must not grow after this.
  const ClaudeCredential* chosen = nullptr;
  for (const auto& c : found)
    if (valid(c)) {
      chosen = &c;
      break;
    }
  // Without a valid credential the plan comes from the first one found, so an expired login still
  // shows its plan.
  std::optional<std::string> plan;
  if (chosen)
    plan = chosen->subscription_type;
  else if (!found.empty())
    plan = found.front().subscription_type;

  // Starts as "api-error", so each early return below reports that status without setting it. The
  // real `fetchedAt` is filled in by the command.
  json result = {{"account", claude_account(plan)}, {"usage", nullptr}, {"status", "api-error"}, {"fetchedAt", 0}};
  if (!chosen) {
    result["status"] = found.empty() ? "no-credentials" : "token-expired";
    return result;
  }
  // curl reads this from standard input (`-K -`), which keeps the token out of the argument list,
  // where other processes could see it. The quoting keeps a quote or backslash in the token from
  // ending the string early.
  const std::string config = "header = \"Authorization: Bearer " + curl_config_quote(chosen->access_token) +
                             "\"\n"
                             "header = \"anthropic-beta: oauth-2025-04-20\"\n"
                             "header = \"User-Agent: claude-code/2.1\"\n";
  ProcessOptions options;
  options.input = config;
  // curl's own -m 15 bounds the transfer; this only guards against a curl that hangs otherwise.
  options.time_limit = std::chrono::seconds(30);
  try {
    auto out = run_process(
        {settings.curl, "-sS", "-m", "15", "-K", "-", settings.claude_usage_base + "/api/oauth/usage"}, options);
    if (!out.success()) return result;
    json reply = json::parse(out.out, nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) return result;
    // curl succeeds on an HTTP error status unless told otherwise, so an error reply gets this far
    // and is recognised by its "type".
    if (auto t = reply.find("type"); t != reply.end() && t->is_string() && *t == "error") return result;
    // A window that is missing or no object becomes null and does not spoil the other; the status
    // is "ok" even then.
    auto window = [&](const char* key) -> json {
      auto it = reply.find(key);
      if (it == reply.end()) return nullptr;
      auto w = parse_claude_window(*it);
      return w ? *w : json(nullptr);
    };
    result["usage"] = json{{"fiveHour", window("five_hour")}, {"sevenDay", window("seven_day")}};
    result["status"] = "ok";
  } catch (const std::exception&) {
  }
  return result;
}

// --- Codex ----------------------------------------------------------------------------------

constexpr std::string_view kInitialize =
    R"({"method":"initialize","id":0,"params":{"clientInfo":{"name":"orvane","title":"Orvane","version":"0.1.0"}}})"
    "\n";
// Sent together once the answer to id 0 has arrived. The first message has no id and gets no
// answer, so the next reply to wait for is the one with id 1.
constexpr std::string_view kInitializedAndRead = R"({"method":"initialized","params":{}})"
                                                 "\n"
                                                 R"({"method":"account/rateLimits/read","id":1,"params":null})"
                                                 "\n";

// Lines from the reader thread; closed when the reader ends.
struct LineChannel {
  // Guards the three fields below. The reader fills `lines` and sets `closed`; the command takes
  // lines out and sets `abandoned`.
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::string> lines;
  bool closed = false;
  bool abandoned = false;  // the command stopped listening
};

// Writes all of `data`; false on any failure (a child that has gone gives EPIPE, not SIGPIPE).
bool write_all(int fd, std::string_view data) { return write_all_to_child(fd, data) == 0; }

// Reads the child's output line by line into the channel (8,192-byte reads), discarding its
// error output, until both end; then closes them.
void read_lines(int out, int err, std::shared_ptr<LineChannel> channel) {
  // Holds the start of a line whose end has not been read yet. What is left here when the output
  // ends is dropped.
  std::string pending;
  char buf[8192];
  bool out_open = true, err_open = err >= 0;
  // Ends with the child's standard output; an end of the error output only stops the polling of
  // that descriptor.
  while (out_open) {
    // poll ignores a negative descriptor, so -1 takes the error output out of the set once it has
    // ended.
    pollfd fds[2] = {{out, POLLIN, 0}, {err_open ? err : -1, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // The text is thrown away but has to be read: a child whose error pipe is full would block and
    // stop answering.
    if (err_open && fds[1].revents) {
      const ssize_t n = ::read(err, buf, sizeof buf);
      if (n <= 0 && !(n < 0 && errno == EINTR)) err_open = false;
    }
    if (!fds[0].revents) continue;
    const ssize_t n = ::read(out, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    std::vector<std::string> lines;
    // Cuts off complete lines: "a\r\nb" yields "a" and leaves "b" for the next read.
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      pending.erase(0, nl + 1);
    }
    if (lines.empty()) continue;
    std::lock_guard lock(channel->mutex);
    // Nobody takes lines any more, so the reader stops and closes its descriptors instead of
    // filling the queue.
    if (channel->abandoned) break;
    for (auto& l : lines) channel->lines.push_back(std::move(l));
    channel->cv.notify_all();
  }
  ::close(out);
  if (err >= 0) ::close(err);
  std::lock_guard lock(channel->mutex);
  // Set on every way out of the loop, so a waiting command wakes at once instead of sitting out
  // its deadline.
  channel->closed = true;
  channel->cv.notify_all();
}

// Compares by value for signed and unsigned integers alike. An id given as a string or a fraction
// does not match.
bool is_id(const json& line, std::uint64_t id) {
  if (!line.is_object()) return false;
  auto it = line.find("id");
  if (it == line.end()) return false;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>() == id;
  if (it->is_number_integer()) return it->get<std::int64_t>() == static_cast<std::int64_t>(id);
  return false;
}

// Starts the server, sends the first request, then takes lines until the reply with id 1, the
// deadline or the end of the output. Once the child runs, each return goes through end_child(),
// directly or by way of finish().
std::optional<json> codex_exchange(const UsageSettings& settings) {
  std::optional<PipedChild> started;
  try {
    PipedSpawn spec;
    spec.argv = {resolve_bin("codex"), "app-server"};
    spec.env = changed_environment({{"PATH", augmented_path()}});
    started.emplace(spawn_piped(spec));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  PipedChild& child = *started;
  auto process = child.process;
  auto end_child = [&] {
    process->signal(SIGKILL, true);
    process->wait();
  };
  // Shared ownership, because the detached reader can still be running when this function has
  // returned.
  auto channel = std::make_shared<LineChannel>();
  try {
    std::thread(read_lines, child.out, child.err, channel).detach();
    // The reader closes both descriptors, so they are cleared here to leave them a single owner.
    // If the thread cannot be started, this line is skipped and they stay with the child object.
    child.out = child.err = -1;  // the reader's now
  } catch (const std::exception&) {
    end_child();
    return std::nullopt;
  }
  // Takes the channel's mutex itself, so a caller that holds `lock` must release it first or it
  // would deadlock.
  auto finish = [&](std::optional<json> answer) {
    {
      std::lock_guard lock(channel->mutex);
      channel->abandoned = true;
    }
    end_child();
    return answer;
  };
  if (!write_all(child.in, kInitialize)) return finish(std::nullopt);
  // One deadline for the whole exchange: lines that do not matter use up the time and do not
  // extend it.
  const auto deadline = std::chrono::steady_clock::now() + settings.codex_deadline;
  std::unique_lock lock(channel->mutex);
  while (true) {
    // False means that the deadline passed with nothing queued and the reader still going.
    if (!channel->cv.wait_until(lock, deadline, [&] { return !channel->lines.empty() || channel->closed; })) break;
    if (channel->lines.empty()) break;  // the reader ended: the child's output closed
    std::string line = std::move(channel->lines.front());
    channel->lines.pop_front();
    json parsed = json::parse(line, nullptr, false);
    // Log text that is no JSON is skipped, as are messages with other ids further down.
    if (parsed.is_discarded()) continue;
    if (is_id(parsed, 0)) {
      // Released while writing, since the write may block and the reader needs the mutex to
      // deliver the child's output.
      lock.unlock();
      const bool written = write_all(child.in, kInitializedAndRead);
      lock.lock();
      if (!written) break;
    } else if (is_id(parsed, 1)) {
      lock.unlock();
      // A reply with id 1 ends the exchange even when it has no usable result; the answer is then
      // empty and the status stays "unavailable".
      return finish(parse_codex_response(line));
    }
  }
  lock.unlock();
  return finish(std::nullopt);
}

json fetch_codex(const UsageSettings& settings) {
  json result = {{"usage", nullptr}, {"plan", nullptr}, {"status", "unavailable"}, {"fetchedAt", 0}};
  if (auto answer = codex_exchange(settings)) {
    // The three keys can be read without a check: parse_codex_response() puts all of them in, with
    // null where a value is unknown.
    result["usage"] = json{{"primary", (*answer)["primary"]}, {"secondary", (*answer)["secondary"]}};
    result["plan"] = (*answer)["plan"];
    result["status"] = "ok";
  }
  return result;
}

}  // namespace

// Variables that are unset or empty leave the defaults in place.
UsageSettings usage_settings_from_env() {
  UsageSettings s;
  if (auto v = env_value("ORVANE_CURL")) s.curl = *v;
  if (auto v = env_value("ORVANE_CLAUDE_USAGE_BASE")) {
    // Slashes at the end are dropped because "/api/oauth/usage" is appended later: a base ending
    // in "//" would otherwise give three in a row.
    s.claude_usage_base = *v;
    while (!s.claude_usage_base.empty() && s.claude_usage_base.back() == '/') s.claude_usage_base.pop_back();
  }
  if (auto v = env_value("ORVANE_CLAUDE_CREDENTIALS_FILE")) s.claude_credentials_file = *v;
  return s;
}

// Gives nothing unless there is a usable access token; expiry and subscription type are optional.
std::optional<ClaudeCredential> parse_claude_credential(const std::string& text) {
  json parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  auto oauth = parsed.find("claudeAiOauth");
  if (oauth == parsed.end() || !oauth->is_object()) return std::nullopt;
  auto token = oauth->find("accessToken");
  if (token == oauth->end() || !token->is_string()) return std::nullopt;
  ClaudeCredential c;
  c.access_token = token->get<std::string>();
  if (c.access_token.empty()) return std::nullopt;
  // Control characters are refused because the token becomes part of a line in curl's
  // configuration, where a line break would start a new one.
  for (unsigned char ch : c.access_token)
    if (ch < 0x20 || ch == 0x7f) return std::nullopt;
  if (auto e = oauth->find("expiresAt"); e != oauth->end()) {
    if (e->is_number_unsigned())
      c.expires_at = e->get<std::uint64_t>();
    else if (e->is_number_integer() && e->get<std::int64_t>() >= 0)
      c.expires_at = e->get<std::int64_t>();
  }
  if (auto t = oauth->find("subscriptionType"); t != oauth->end() && t->is_string())
    c.subscription_type = t->get<std::string>();
  return c;
}

// With an account only the keyring is asked. Without one the credentials file comes first and the
// keyring, searched by service alone, second.
std::optional<ClaudeCredential> keychain_credential(const UsageSettings& settings,
                                                    const std::optional<std::string>& account) {
  if (settings.on_credential_lookup) settings.on_credential_lookup(account);
  if (account) {
    auto secret = secret_item(account);
    return secret ? parse_claude_credential(*secret) : std::nullopt;
  }
  std::string file = settings.claude_credentials_file;
  if (file.empty())
    if (auto home = env_value("HOME")) file = *home + "/.claude/.credentials.json";
  // A file that cannot be read or holds no usable credential is no failure; the search goes on in
  // the keyring.
  if (!file.empty())
    if (auto text = read_text(file))
      if (auto c = parse_claude_credential(*text)) return c;
  auto secret = secret_item(std::nullopt);
  return secret ? parse_claude_credential(*secret) : std::nullopt;
}

// Puts a backslash before each backslash and double quote, so a"b\c becomes a\"b\\c. The
// surrounding quotes are the caller's to add.
std::string curl_config_quote(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    if (ch == '\\' || ch == '"') out.push_back('\\');
    out.push_back(ch);
  }
  return out;
}

// A missing or non-numeric utilization counts as 0, and a missing reset time is null:
// {"utilization": 42.5} gives 42.5 and a null `resetsAt`.
std::optional<json> parse_claude_window(const json& value) {
  if (!value.is_object()) return std::nullopt;
  double utilization = 0;
  if (auto u = value.find("utilization"); u != value.end() && u->is_number()) utilization = u->get<double>();
  json resets = nullptr;
  if (auto r = value.find("resets_at"); r != value.end() && r->is_string()) resets = *r;
  return json{{"utilization", utilization}, {"resetsAt", resets}};
}

// Takes a pointer so that an absent field can be passed as null. Unlike the Claude version, an
// unknown utilization is null here and not 0.
std::optional<json> parse_codex_window(const json* value) {
  if (!value || !value->is_object()) return std::nullopt;
  // Accepts whole numbers from 0 up; -1, 2.5 and "300" all become null.
  auto whole = [&](const char* key) -> json {
    auto it = value->find(key);
    if (it == value->end()) return nullptr;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0)
      return static_cast<std::uint64_t>(it->get<std::int64_t>());
    return nullptr;
  };
  json utilization = nullptr;
  if (auto u = value->find("usedPercent"); u != value->end() && u->is_number()) utilization = u->get<double>();
  return json{
      {"utilization", utilization}, {"windowMinutes", whole("windowDurationMins")}, {"resetsAt", whole("resetsAt")}};
}

// The first line with id 1 decides; lines before it that are no JSON or have another id are passed
// over.
std::optional<json> parse_codex_response(const std::string& text) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    json parsed = json::parse(line, nullptr, false);
    if (parsed.is_discarded() || !is_id(parsed, 1)) continue;
    auto result = parsed.find("result");
    if (result == parsed.end() || !result->is_object()) return std::nullopt;
    auto limits = result->find("rateLimits");
    if (limits == result->end()) return std::nullopt;
    // Returns a pointer into `parsed`, valid only within this round of the loop. When "rateLimits"
    // is there but is no object, each field is absent and the answer consists of nulls.
    auto field = [&](const char* key) -> const json* {
      if (!limits->is_object()) return nullptr;
      auto it = limits->find(key);
      return it == limits->end() ? nullptr : &*it;
    };
    auto window = [&](const char* key) -> json {
      auto w = parse_codex_window(field(key));
      return w ? *w : json(nullptr);
    };
    const json* plan = field("planType");
    return json{{"primary", window("primary")},
                {"secondary", window("secondary")},
                {"plan", plan && plan->is_string() ? *plan : json(nullptr)}};
  }
  return std::nullopt;
}

void register_usage_commands(Dispatcher& d, UsageSettings settings) {
  // The handlers outlive this call, so they share ownership of the settings, which are const
  // because both commands read them.
  auto shared = std::make_shared<const UsageSettings>(std::move(settings));
  auto claude_cache = std::make_shared<Cache>();
  auto codex_cache = std::make_shared<Cache>();
  auto meter = [shared](std::shared_ptr<Cache> cache, json (*fetch)(const UsageSettings&)) {
    return [shared, cache, fetch](const Args&, const CallContext&) -> json {
      // The cache is locked only inside fresh() and store(), not during the fetch, so a slow fetch
      // does not keep another caller waiting on the mutex.
      if (auto hit = cache->fresh(now_of(*shared))) return *hit;
      json result = fetch(*shared);
      // Stamped after the fetch, so the time the fetch took does not count towards the age of the
      // entry.
      result["fetchedAt"] = now_of(*shared);
      cache->store(result);
      return result;
    };
  };
  d.register_command("claude_usage", meter(claude_cache, fetch_claude));
  d.register_command("codex_usage", meter(codex_cache, fetch_codex));
  d.use_lane("claude_usage", kUsageLane, kUsageLaneThreads);
  d.use_lane("codex_usage", kUsageLane, kUsageLaneThreads);
}

}  // namespace orvane::agent
