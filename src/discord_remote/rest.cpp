/*
 * Sends requests to Discord's channel message endpoint through libcurl and turns the answers into
 * values or one-line error texts. `Client::perform` does the transfer and sorts the result into a
 * Failure (no answer, or a status of 400 and up) or a Response. `read_json` and `parse_messages`
 * then read the body, and `request_error` words a Failure. `post_chunks` joins these steps: it
 * splits a text, posts the parts in order and checks Discord's confirmation of each before the
 * next.
 */
#include "discord_remote/rest.hpp"

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "lib/utf8.hpp"

namespace orvane::discord_remote {

namespace {

// Callers may arrive on several threads at once; `call_once` makes them wait until the one global
// setup is finished.
void init_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct Sink {
  std::string body;
  bool cut = false;  // the cap was reached and the rest left unread
};

// Returning less than `n` makes libcurl stop with CURLE_WRITE_ERROR, and `cut` lets perform tell
// this stop from a real failure. The body never grows past the cap, so the subtraction for `room`
// cannot wrap around. A body of exactly the cap is accepted whole.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  const std::size_t room = kJsonBodyCap - sink->body.size();
  sink->body.append(data, std::min(n, room));
  if (n > room) {
    sink->cut = true;
    return 0;  // ends the transfer: the rest is not wanted
  }
  return n;
}

// `text` with every occurrence of the token blanked out, so that no error text can carry it.
std::string without_token(std::string text, const std::string& token) {
  // An empty token would match at every position, and the loop would insert text without end.
  if (token.empty()) return text;
  for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at))
    text.replace(at, token.size(), "[token]");
  return text;
}

std::string type_name(const nlohmann::json& v) { return v.type_name(); }

// The reference points into `object`, which must outlive it. A key that is present with a null
// value is returned, not reported as missing.
const nlohmann::json& field(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) throw std::runtime_error(std::string("missing field `") + key + "`");
  return *it;
}

std::string string_field(const nlohmann::json& object, const char* key) {
  const auto& v = field(object, key);
  if (!v.is_string())
    throw std::runtime_error(std::string("invalid type: ") + type_name(v) + " for `" + key + "`, expected a string");
  return v.get<std::string>();
}

void expect_object(const nlohmann::json& v, const char* what) {
  if (!v.is_object()) throw std::runtime_error("invalid type: " + type_name(v) + ", expected " + what);
}

}  // namespace

// Walks whole UTF-8 characters, so Unicode spaces are trimmed too. `begin` stops at the first
// character that is not a space and `end` moves past the latest one: "  a b " gives 2 and 5. With
// nothing but spaces, `begin` stays at the size and `end` at 0, which yields an empty string.
std::string trim(std::string_view text) {
  std::size_t begin = text.size(), end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, length] = utf8_char_at(text, i);
    if (!is_unicode_white_space(c)) {
      begin = std::min(begin, i);
      end = i + length;
    }
    i += length;
  }
  return begin < end ? std::string(text.substr(begin, end - begin)) : std::string();
}

// Accepts 1 to 32 ASCII digits, ignoring spaces around them. It only judges: a caller that goes on
// to use the id has to trim it itself.
bool valid_id(std::string_view text) {
  const std::string id = trim(text);
  if (id.empty() || id.size() > 32) return false;
  for (char c : id)
    if (c < '0' || c > '9') return false;
  return true;
}

Client::Client(std::string api_base, std::chrono::milliseconds timeout)
    : api_base_(std::move(api_base)), timeout_(timeout) {
  while (!api_base_.empty() && api_base_.back() == '/') api_base_.pop_back();
}

// `query` is appended as it stands, so it must bring its own "?", as in "?limit=1".
Outcome Client::list_messages(const std::string& token, std::string_view channel, std::string_view query) const {
  return perform(token, api_base_ + "/channels/" + std::string(channel) + "/messages" + std::string(query), nullptr);
}

Outcome Client::create_message(const std::string& token, std::string_view channel, const std::string& body) const {
  return perform(token, api_base_ + "/channels/" + std::string(channel) + "/messages", &body);
}

// A null `body` means GET, anything else a POST of that JSON. A redirect is not followed and comes
// back as a Response with its 3xx status.
Outcome Client::perform(const std::string& token, const std::string& url, const std::string* body) const {
  init_curl();
  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  if (!easy) return Failure{0, "cannot start a request", {}};
  CURL* h = easy.get();
  std::unique_ptr<curl_slist, ListFree> headers;
  const auto add = [&](const std::string& line) {
    // Appending to a list that exists returns the same head, so ownership is taken just once, for
    // the first line. The text is copied by libcurl.
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown && !headers) headers.reset(grown);
  };
  add("Authorization: Bot " + token);
  if (body) {
    add("Content-Type: application/json");
    // A header name without a value removes the header; otherwise libcurl may ask for
    // "100-continue" before a larger body and wait for the answer.
    add("Expect:");
  } else {
    add("Accept: application/json");
  }
  Sink sink;
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);  // the header carries the token
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps a .netrc file on the machine from supplying credentials for the request.
  curl_easy_setopt(h, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  // Without this, libcurl may use signals for timeouts, which does not suit a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
  curl_easy_setopt(h, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (body) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // libcurl keeps this pointer and does not copy the data, so `body` must live until the
    // transfer is over. The size is given explicitly so that it need not look for a terminating
    // zero.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

  const CURLcode done = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // The buffer can be empty even after an error, in which case the general text for the code is
  // used.
  const std::string text = without_token(error[0] ? error : curl_easy_strerror(done), token);
  std::optional<std::string> read_error;
  // A stop at the cap is not an error: the shortened body goes on as if complete. For other
  // errors, status 0 means that no HTTP answer came at all.
  if (done != CURLE_OK && !(done == CURLE_WRITE_ERROR && sink.cut)) {
    if (status == 0) return Failure{0, text, {}};
    read_error = text;  // answered, but the body's reading broke off
  }
  if (status >= 400) return Failure{status, text, std::move(sink.body)};
  return Response{status, std::move(sink.body), std::move(read_error)};
}

// The variant's alternative tells success from error, so a body that is itself a JSON string still
// counts as a value.
std::variant<nlohmann::json, std::string> read_json(const Response& response) {
  if (response.read_error) return *response.read_error;
  try {
    return nlohmann::json::parse(response.body);
  } catch (const std::exception& e) {
    return std::string("Discord returned invalid JSON: ") + e.what();
  }
}

// With status 0 the result is "context: text". Otherwise it starts as "context: HTTP 403", and an
// object with code 50001 and a message adds " · code 50001 · Missing Access". A body that does not
// parse, for instance because the cap cut it, or a field of the wrong type, leaves just the status
// part; null counts as absent.
std::string request_error(std::string_view context, const Failure& failure) {
  std::string out(context);
  if (failure.status == 0) return out + ": " + failure.text;
  out += ": HTTP " + std::to_string(failure.status);
  nlohmann::json body;
  try {
    body = nlohmann::json::parse(failure.body.substr(0, kErrorBodyCap));
  } catch (const std::exception&) {
    return out;
  }
  if (!body.is_object()) return out;
  std::optional<std::uint64_t> code;
  std::optional<std::string> message;
  if (auto it = body.find("code"); it != body.end() && !it->is_null()) {
    if (!it->is_number_unsigned()) return out;
    code = it->get<std::uint64_t>();
  }
  if (auto it = body.find("message"); it != body.end() && !it->is_null()) {
    if (!it->is_string()) return out;
    message = it->get<std::string>();
  }
  if (code) out += " \u00b7 code " + std::to_string(*code);
  out += " \u00b7 " + message.value_or("unknown Discord error");
  return out;
}

// Limits are in bytes, but a character is never split: one that would pass the limit starts the
// next chunk. At 1900 bytes a chunk, 10000 ASCII characters give five full chunks and one of 500.
// The result always has at least one chunk.
std::vector<std::string> split_reply(std::string_view text) {
  const std::string trimmed = trim(text);
  if (trimmed.empty()) return {std::string(kEmptyReply)};
  std::vector<std::string> chunks;
  std::string current;
  for (std::size_t i = 0; i < trimmed.size();) {
    const std::size_t length = utf8_char_at(trimmed, i).second;
    if (!current.empty() && current.size() + length > kChunkBytes) chunks.push_back(std::move(current)), current.clear();
    current.append(trimmed, i, length);
    i += length;
  }
  chunks.push_back(std::move(current));
  return chunks;
}

// Throws at the first fault, so one malformed message rejects the whole page. The order is kept,
// and fields not named here are ignored.
std::vector<DiscordMessage> parse_messages(const nlohmann::json& value) {
  if (!value.is_array()) throw std::runtime_error("invalid type: " + type_name(value) + ", expected a sequence");
  std::vector<DiscordMessage> out;
  for (const auto& item : value) {
    expect_object(item, "struct DiscordMessage");
    DiscordMessage m;
    m.id = string_field(item, "id");
    m.content = string_field(item, "content");
    const auto& author = field(item, "author");
    expect_object(author, "struct DiscordAuthor");
    m.author_id = string_field(author, "id");
    m.author_username = string_field(author, "username");
    if (auto it = author.find("global_name"); it != author.end() && !it->is_null()) {
      if (!it->is_string()) throw std::runtime_error("invalid type: " + type_name(*it) + " for `global_name`");
      m.author_global_name = it->get<std::string>();
    }
    if (auto it = author.find("bot"); it != author.end() && !it->is_null()) {
      if (!it->is_boolean()) throw std::runtime_error("invalid type: " + type_name(*it) + " for `bot`");
      m.author_bot = it->get<bool>();
    }
    out.push_back(std::move(m));
  }
  return out;
}

// The confirmation texts end in ": " because the cause is appended directly, while request_error
// adds its own separator after the first text.
const PostTexts kReplyTexts{"Discord reply failed", "Discord reply confirmation failed: ",
                            "Discord reply confirmation did not match the requested channel"};
const PostTexts kActivityTexts{"Discord activity send failed", "Discord activity confirmation failed: ",
                               "Discord activity confirmation did not match the requested channel"};

// Returns nothing on success and the error text otherwise. The first error ends the loop, and
// chunks posted before it stay in the channel. `channel` must already be trimmed, since it goes
// into the URL and is compared exactly with the id in the answer.
std::optional<std::string> post_chunks(const Client& client, const std::string& token, const std::string& channel,
                                       const std::optional<std::string>& reply_to, std::string_view content,
                                       const PostTexts& texts) {
  bool first = true;
  for (const std::string& chunk : split_reply(content)) {
    nlohmann::json body{{"content", chunk}};
    if (reply_to) {
      body["allowed_mentions"] = {{"parse", nlohmann::json::array()}, {"replied_user", true}};
      // The first chunk alone refers to the message being answered. With `fail_if_not_exists`
      // false, Discord still posts it if that message has been deleted.
      if (first)
        body["message_reference"] = {
            {"type", 0}, {"message_id", *reply_to}, {"channel_id", channel}, {"fail_if_not_exists", false}};
    } else {
      body["allowed_mentions"] = {{"parse", nlohmann::json::array()}};
    }
    first = false;
    Outcome outcome = client.create_message(token, channel, body.dump());
    if (auto* failure = std::get_if<Failure>(&outcome)) return request_error(texts.failed, *failure);
    auto read = read_json(std::get<Response>(outcome));
    if (auto* error = std::get_if<std::string>(&read)) return std::string(texts.confirmation) + *error;
    const auto& created = std::get<nlohmann::json>(read);
    try {
      expect_object(created, "struct DiscordCreatedMessage");
      const std::string id = string_field(created, "id");
      const std::string channel_id = string_field(created, "channel_id");
      // A success status is not enough: the created message must name the requested channel and
      // have a numeric id.
      if (channel_id != channel || !valid_id(id)) return std::string(texts.mismatch);
    } catch (const std::exception& e) {
      return std::string(texts.confirmation) + "Discord returned invalid JSON: " + e.what();
    }
  }
  return std::nullopt;
}

}  // namespace orvane::discord_remote
