// The bridge's HTTP surface as plain data: which workspace or git command a request names, with
// which arguments, and which HTTP status a command's error becomes. No sockets here.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvane::bridge {

using Query = std::map<std::string, std::string, std::less<>>;

// "a=1&b=x%20y" as form parameters ('+' is a space); the last of repeated names wins.
Query parse_query(std::string_view text);

// Splits a request target into its path and its query.
std::pair<std::string, Query> split_target(std::string_view target);

// A request that names a workspace or git command.
struct CommandCall {
  std::string command;
  nlohmann::json args;  // always holds a string "root"
  std::string wrap;     // when set, a result is answered as {wrap: result}
};

// A request that cannot be served, with its status and the plain text answered.
struct Refusal {
  unsigned status;
  std::string message;
};

// The command of `method` + `path`, its arguments taken from the query (GET, DELETE) or from the
// JSON body (PUT, POST). In a query a flag is "1" or "0" and a number its decimal text. A body
// that is not a JSON object (a number beyond the range of a double included, or one nested
// deeper than any request needs) and missing or mistyped fields are refused with 400; an unknown
// path with 404 and a known path under another method with 405. Never throws but for memory
// exhaustion.
std::variant<CommandCall, Refusal> route(std::string_view method, std::string_view path, const Query& query,
                                         std::string_view body);

// What a request's body may hold, and so how large it may be: a note, a file's content (Base64),
// or a few fields (every other request).
enum class BodyKind { Fields, Note, Upload };
BodyKind body_kind(std::string_view method, std::string_view path);

// Whether a Host header names this computer by a loopback name or address: "localhost" or a name
// below it, an IPv4 address in 127.0.0.0/8 or [::1], each with an optional port. Any other name
// may be a page's own domain rebound to the loopback address.
bool host_allowed(std::string_view host);

// GET /api/unfurl?url=: a link preview of the web page at `url` (unfurl/unfurl.hpp).
inline constexpr std::string_view kUnfurlPath = "/api/unfurl";

// The address a link-preview request names; a refusal for another method (405) or a missing or
// blank `url` (400).
std::variant<std::string, Refusal> unfurl_target(std::string_view method, const Query& query);

// GET /api/fetch-text?url= (http_fetch_text) and POST /api/ai/post-json {url, headers, body}
// (http_post_json): the page-text and AI-relay commands of unfurl/web_fetch.hpp, on no root.
inline constexpr std::string_view kFetchTextPath = "/api/fetch-text";
inline constexpr std::string_view kPostJsonPath = "/api/ai/post-json";

// GET /api/claude/usage and /api/codex/usage: the usage meters' records (claude_usage,
// codex_usage), on no root. The command a path names; none for another path.
inline constexpr std::string_view kClaudeUsagePath = "/api/claude/usage";
inline constexpr std::string_view kCodexUsagePath = "/api/codex/usage";
std::optional<std::string_view> usage_command(std::string_view path);

// The command call a web-fetch request names (its args hold no root); a refusal for another
// method (405), a missing or blank `url`, a body that is not a JSON object, or mistyped fields
// (400: `headers` an object of strings, `body` a string, missing headers meaning none and a
// missing body an empty one). For one of the two paths only.
std::variant<CommandCall, Refusal> web_fetch_call(std::string_view method, std::string_view path, const Query& query,
                                                  std::string_view body);

// GET /api/file/bytes?root=&relPath=: a workspace file's bytes as they are (no Base64), the whole
// file or the one range a Range header asks for (206), for a viewer that reads only the parts it
// shows. The same token and granted roots as every workspace endpoint.
inline constexpr std::string_view kFileBytesPath = "/api/file/bytes";

struct FileTarget {
  std::string root;
  std::string rel;
};

// The file a bytes request names; a refusal for another method (405) or a missing field (400).
std::variant<FileTarget, Refusal> file_bytes_target(std::string_view method, const Query& query);

// Bytes first..last of a file, both included.
struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  bool operator==(const ByteRange&) const = default;
};
// A range that starts at or past the end of the file (416).
struct Unsatisfiable {
  bool operator==(const Unsatisfiable&) const = default;
};

// What a Range header asks of a file of `size` bytes: "bytes=a-b" (b cut to the last byte),
// "bytes=a-" and "bytes=-n" (the last n bytes). None (the whole file) for an absent or malformed
// header, another unit, or several ranges, which a server may answer whole.
std::variant<std::monostate, ByteRange, Unsatisfiable> byte_range(std::string_view header, std::uint64_t size);

// Whether `path` is one of the workspace or git endpoints.
bool is_workspace_path(std::string_view path);

// The status a command's error message is answered with: 400 for a refused path or argument (a
// commit hash, a pull-request number), 404 for an entry that does not exist (or no folder where
// one is named, or a pull request the tool cannot find), 409 for one that already exists (or a
// folder not empty), 403 when the system refuses access, 500 otherwise.
unsigned status_for_error(std::string_view message);

}  // namespace orvane::bridge
