// The relay's side that speaks to Discord's REST API: the HTTP client (libcurl), the reading of
// Discord's answers and error bodies, the cutting of long texts into message-sized chunks and the
// posting of a reply or notice into a channel. Errors are plain English texts. The bot token
// travels only in the "Authorization" header: the client's verbose output stays off and no error
// text carries the token.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::discord_remote {

// Discord's REST API, version 10.
inline constexpr std::string_view kDefaultApiBase = "https://discord.com/api/v10";
inline constexpr std::string_view kUserAgent = "ORVANE Discord Channel/1.0";
inline constexpr std::size_t kJsonBodyCap = 1'000'000;
inline constexpr std::size_t kErrorBodyCap = 64'000;
inline constexpr std::size_t kChunkBytes = 1'900;
inline constexpr std::string_view kEmptyReply = "에이전트가 빈 응답을 반환했습니다.";

// Unicode White_Space trimmed at both ends (a byte that is not well-formed UTF-8 counts as a
// character that is not white space).
std::string trim(std::string_view text);
// 1 to 32 characters after trimming, all ASCII digits.
bool valid_id(std::string_view text);

// A request that was answered with a status below 400.
struct Response {
  long status = 0;
  std::string body;  // at most the body cap
  // Set when the body's reading failed part-way (the body then ends where it stopped).
  std::optional<std::string> read_error;
};

// A request that failed: in transport (status 0, `text` the client's description) or by a status
// of 400 or more (`body` what was read of it).
struct Failure {
  long status = 0;
  std::string text;
  std::string body;
};

using Outcome = std::variant<Response, Failure>;

// The relay's HTTP client: its user agent, an overall time limit per request, and the API base
// ("{base}/channels/{id}/messages"). One per posting command and per listener thread.
class Client {
 public:
  Client(std::string api_base, std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // GET "{base}/channels/{channel}/messages{query}" with "Accept: application/json".
  Outcome list_messages(const std::string& token, std::string_view channel, std::string_view query) const;
  // POST of one JSON body to "{base}/channels/{channel}/messages".
  Outcome create_message(const std::string& token, std::string_view channel, const std::string& body) const;

 private:
  Outcome perform(const std::string& token, const std::string& url, const std::string* body) const;
  std::string api_base_;
  std::chrono::milliseconds timeout_;
};

// The body read as JSON: the value, or "Discord returned invalid JSON: <parser's message>" (a
// body's read failure answers its own text).
std::variant<nlohmann::json, std::string> read_json(const Response& response);

// "{context}: {transport text}", or "{context}: HTTP {status}" followed by " · code {code}" and
// " · {message}" (or " · unknown Discord error") when the first 64,000 bytes of the body are a
// Discord error record.
std::string request_error(std::string_view context, const Failure& failure);

// The text cut into chunks of at most 1,900 bytes of UTF-8, never inside a character; a blank
// text gives the one chunk kEmptyReply.
std::vector<std::string> split_reply(std::string_view text);

// A message read from Discord's list of a channel's messages.
struct DiscordMessage {
  std::string id;
  std::string content;
  std::string author_id;
  std::string author_username;
  std::optional<std::string> author_global_name;
  bool author_bot = false;
};

// A JSON array of messages; throws std::runtime_error with the reason for anything else.
std::vector<DiscordMessage> parse_messages(const nlohmann::json& value);

// The texts of one kind of posting.
struct PostTexts {
  std::string_view failed;        // the request_error context
  std::string_view confirmation;  // followed by the read_json text
  std::string_view mismatch;
};
extern const PostTexts kReplyTexts;
extern const PostTexts kActivityTexts;

// Posts `content` cut by split_reply into `channel`, chunk by chunk; with `reply_to`, the first
// chunk replies to that message (and pings its author), without it the chunks are plain. No chunk
// pings anyone else. The first error ends the posting (chunks already posted stay); none on
// success.
std::optional<std::string> post_chunks(const Client& client, const std::string& token, const std::string& channel,
                                       const std::optional<std::string>& reply_to, std::string_view content,
                                       const PostTexts& texts);

// An agent's answer, posted as a reply to `message`.
inline std::optional<std::string> post_reply(const Client& client, const std::string& token,
                                             const std::string& channel, const std::string& message,
                                             std::string_view content) {
  return post_chunks(client, token, channel, message, content, kReplyTexts);
}

}  // namespace orvane::discord_remote
