/*
 * Turns the parts of an HTTP request into a named command with checked arguments, or into a
 * refusal with a status and a message; no command is run here. A constant table pairs each method
 * and path with a command, its fields and their source, and route() builds the arguments from that
 * row. split_target() comes before it, as it yields the decoded path and query that route() takes,
 * while body_kind() can be asked before a body is read. The other functions judge paths outside
 * the table, the host and range headers, and a command's error text. None keeps state between
 * calls.
 */
#include "bridge/routes.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>

#include "lib/percent.hpp"

namespace orvane::bridge {

namespace {

using nlohmann::json;

enum class From { Query, Body };

// What a field holds: text; a flag (a JSON boolean, or "1" / "0" in a query); a whole number (a
// JSON integer, or its decimal text in a query); a JSON array, its elements checked by the command
// table; an optional text, which may be missing (the command then goes without it).
enum class Kind { Text, Flag, Number, List, OptionalText };

// The one-argument constructor is implicit so that a table row can list a text field as a bare
// "relPath". A default Field has an empty key, which marks an unused slot. The views point at
// string literals, which live as long as the program.
struct Field {
  constexpr Field() = default;
  constexpr Field(const char* key) : key(key) {}  // NOLINT: a text field by its name alone
  constexpr Field(const char* key, Kind kind, const char* as = "") : key(key), kind(kind), as(as) {}
  std::string_view key;
  Kind kind = Kind::Text;
  std::string_view as;  // the command's own key, when it differs
};

// One row of the table. Its fields must stand first in the array with no gap, because route()
// stops at the first empty key; a row with more than five needs a larger array.
struct Endpoint {
  std::string_view method;
  std::string_view path;
  std::string_view command;
  From from;
  std::array<Field, 5> fields;  // besides "root"; empty entries unused
  BodyKind body = BodyKind::Fields;
  std::string_view wrap = {};  // a result answered as {wrap: result}
};

constexpr Field kStashRef{"ref", Kind::Text, "stashRef"};
constexpr Field kPaths{"paths", Kind::List};
// A path list may name every changed file of a large repository: it may be as long as a note.
constexpr BodyKind kPathList = BodyKind::Note;

// Answers in the shapes of the desktop commands: the bridge is the same command core over HTTP.
constexpr Endpoint kEndpoints[] = {
    {"GET", "/api/notes", "workspace_list_notes", From::Query, {}},
    {"GET", "/api/scan", "workspace_scan", From::Query, {}},
    {"POST", "/api/scan/naming", "workspace_scan_naming", From::Body, {Field{"names", Kind::List}}},
    {"GET", "/api/links/page", "link_index_page", From::Query,
     {Field{"offset", Kind::Number}, Field{"limit", Kind::Number}}},
    {"GET", "/api/links/digest", "link_index_digest", From::Query,
     {Field{"offset", Kind::Number}, Field{"limit", Kind::Number}}},
    {"GET", "/api/search", "workspace_search", From::Query, {"query", Field{"limit", Kind::Number}}},
    {"GET", "/api/files", "workspace_list_files", From::Query, {}},
    {"GET", "/api/folders", "workspace_list_folders", From::Query, {}},
    {"GET", "/api/note", "note_read", From::Query, {"relPath"}},
    {"PUT", "/api/note", "note_write", From::Body, {"relPath", "markdown", "sidecar"}, BodyKind::Note},
    {"POST", "/api/notes/read", "note_read_batch", From::Body, {Field{"relPaths", Kind::List}}},
    {"POST", "/api/notes/write", "note_write_batch", From::Body, {Field{"notes", Kind::List}}, BodyKind::Note},
    {"POST", "/api/note", "note_create", From::Body, {"relPath", "markdown", "sidecar"}, BodyKind::Note},
    {"DELETE", "/api/note", "note_delete", From::Query, {"relPath"}},
    {"POST", "/api/note/rename", "note_rename", From::Body, {"from", "to"}},
    {"POST", "/api/note/download", "note_download", From::Body, {"relPath"}},
    {"GET", "/api/file", "file_read", From::Query, {"relPath"}, BodyKind::Fields, "base64"},
    {"PUT", "/api/file", "file_write", From::Body, {"relPath", "base64"}, BodyKind::Upload},
    {"DELETE", "/api/file", "file_delete", From::Query, {"relPath"}},
    {"POST", "/api/folder", "folder_create", From::Body, {"relPath"}},
    {"POST", "/api/folder/rename", "folder_rename", From::Body, {"from", "to"}},
    {"DELETE", "/api/folder", "folder_delete", From::Query, {"relPath"}},

    // The git operations of the repository at `root`.
    {"GET", "/api/git/info", "git_info", From::Query, {}},
    {"GET", "/api/git/graph", "git_graph", From::Query, {Field{"start", Kind::OptionalText}}},
    {"GET", "/api/git/pr-count", "git_pr_count", From::Query, {}},
    {"GET", "/api/git/pr-list", "git_pr_list", From::Query, {}},
    {"GET", "/api/git/pr-state", "git_pr_state", From::Query, {Field{"number", Kind::Number}}},
    {"GET", "/api/git/pr-detail", "git_pr_detail", From::Query, {Field{"number", Kind::Number}}},
    {"GET", "/api/git/pr-search", "git_pr_search", From::Query, {"query"}},
    {"GET", "/api/git/tags", "git_tags", From::Query, {}},
    {"GET", "/api/git/stash-list", "git_stash_list", From::Query, {}},
    {"POST", "/api/git/stash-push", "git_stash_push", From::Body, {"message"}},
    {"POST", "/api/git/stash-apply", "git_stash_apply", From::Body, {kStashRef}},
    {"POST", "/api/git/stash-pop", "git_stash_pop", From::Body, {kStashRef}},
    {"POST", "/api/git/stash-drop", "git_stash_drop", From::Body, {kStashRef}},
    {"GET", "/api/git/commit-detail", "git_commit_detail", From::Query, {"hash"}},
    {"GET", "/api/git/status", "git_status", From::Query, {Field{"folder", Kind::OptionalText}}},
    {"GET", "/api/git/worktrees", "git_worktree_list", From::Query, {}},
    {"POST", "/api/git/worktree-add", "git_worktree_add", From::Body,
     {"path", "branch", Field{"createBranch", Kind::Flag}}},
    {"POST", "/api/git/worktree-remove", "git_worktree_remove", From::Body, {"path", Field{"force", Kind::Flag}}},
    {"GET", "/api/git/commit-context", "git_commit_context", From::Query, {}},
    {"GET", "/api/git/pr-context", "git_pr_context", From::Query, {}},
    {"GET", "/api/git/diff", "git_diff_file", From::Query,
     {"path", Field{"staged", Kind::Flag}, Field{"origPath", Kind::OptionalText}}},
    {"GET", "/api/git/commit-diff", "git_commit_diff", From::Query, {"hash"}, BodyKind::Fields, "diff"},
    {"POST", "/api/git/stage", "git_stage", From::Body, {kPaths}, kPathList},
    {"POST", "/api/git/unstage", "git_unstage", From::Body, {kPaths}, kPathList},
    {"POST", "/api/git/discard", "git_discard", From::Body, {kPaths}, kPathList},
    {"POST", "/api/git/commit", "git_commit", From::Body, {"message", Field{"amend", Kind::Flag}}},
    {"POST", "/api/git/push", "git_push", From::Body, {}},
    {"POST", "/api/git/pull", "git_pull", From::Body, {}},
    {"POST", "/api/git/fetch", "git_fetch", From::Body, {}},
    {"POST", "/api/git/checkout", "git_checkout", From::Body, {"branch"}},
    {"POST", "/api/git/branch", "git_create_branch", From::Body, {"name"}},
    {"POST", "/api/git/init", "git_init", From::Body, {}},
    {"POST", "/api/git/pr", "git_create_pr", From::Body, {"title", "body"}},
};

// No request needs more: its fields are texts at the top level of one object.
constexpr int kMaxBodyDepth = 32;

// Not derived from json::exception, so parse_body can tell it from the parser's own errors.
struct TooDeep {};

// The body as JSON; a refusal when it is none the bridge can take.
std::variant<json, Refusal> parse_body(std::string_view body) {
  try {
    // The callback runs during the parse, so a deep body is dropped as soon as it passes the limit
    // and not after a whole tree has been built. Returning true keeps the value.
    return json::parse(body, [](int depth, json::parse_event_t, json&) {
      if (depth > kMaxBodyDepth) throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    return Refusal{400, "the request body is nested too deeply"};
  } catch (const json::out_of_range&) {
    // Reached by a number such as 1e400, past the range of a double. It has to come before
    // json::exception, its base class, which would catch it too.
    return Refusal{400, "the request body holds a number out of range"};
  } catch (const json::exception&) {
    return Refusal{400, "the request body is not JSON"};
  }
}

// Both parts must match exactly: /api/note has four rows that differ by method. The pointer leads
// into the constant table and stays good; null means that there is no such row.
const Endpoint* find_endpoint(std::string_view method, std::string_view path) {
  for (const auto& e : kEndpoints)
    if (e.path == path && e.method == method) return &e;
  return nullptr;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes the encoding of form data: '+' is a space, %XX a byte. A '%' without two hex digits after
// it stays as it is, so "a+b%2Fc%" becomes "a b/c%". Decoded bytes are not looked at again:
// "%2541" gives "%41".
std::string form_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

Refusal bad_request(std::string message) { return {400, std::move(message)}; }

// A whole number written in decimal, an optional "-" before it, within 64 signed bits.
std::optional<std::int64_t> decimal(std::string_view text) {
  std::int64_t value = 0;
  // from_chars takes no leading space or '+' and stops at the first character it cannot use, so
  // the end is compared too: "-5" is read, "5x" and "+5" are not, and 9223372036854775808 is out
  // of range by one.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// Pairs are split before they are decoded, so an encoded %26 stays inside its value. From
// "a=1&&b&a=2%263" come a = "2&3", as the later pair replaces the earlier, and b = ""; the empty
// pair is skipped.
Query parse_query(std::string_view text) {
  Query query;
  while (!text.empty()) {
    std::size_t amp = text.find('&');
    std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    std::string name = form_decode(pair.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1));
    query[std::move(name)] = std::move(value);
  }
  return query;
}

// Cut at the first '?' before decoding, so an encoded %3F stays part of the path.
std::pair<std::string, Query> split_target(std::string_view target) {
  std::size_t q = target.find('?');
  std::string path = percent_decode(target.substr(0, q));
  return {std::move(path), q == std::string_view::npos ? Query{} : parse_query(target.substr(q + 1))};
}

// Asks for the path under any method, which lets route() answer 405 for a known path and 404 for
// an unknown one.
bool is_workspace_path(std::string_view path) {
  for (const auto& e : kEndpoints)
    if (e.path == path) return true;
  return false;
}

// Finds the row, brings the query or the body into one JSON object, then copies the row's fields
// into the arguments one by one. Fields that the row does not name are ignored, and the first bad
// field ends the call with its refusal.
std::variant<CommandCall, Refusal> route(std::string_view method, std::string_view path, const Query& query,
                                         std::string_view body) {
  const Endpoint* endpoint = find_endpoint(method, path);
  if (!endpoint) {
    if (is_workspace_path(path))
      return Refusal{405, "method not allowed: " + std::string(method) + " " + std::string(path)};
    return Refusal{404, "no such endpoint: " + std::string(path)};
  }

  json source;
  if (endpoint->from == From::Query) {
    source = json::object();
    // Query values all become JSON strings, so flags and numbers still have to be turned from text
    // in `take`.
    for (const auto& [name, value] : query) source[name] = value;
  } else {
    auto parsed = parse_body(body);
    if (auto* refused = std::get_if<Refusal>(&parsed)) return std::move(*refused);
    source = std::move(std::get<json>(parsed));
    if (!source.is_object()) return bad_request("the request body must be a JSON object");
  }

  json args = json::object();
  const bool from_query = endpoint->from == From::Query;
  auto take = [&](const Field& field) -> std::optional<Refusal> {
    const std::string key(field.key);
    auto it = source.find(key);
    // A JSON null counts as absent. An absent optional field gets no key in the arguments at all,
    // while an empty text does count as given.
    if (field.kind == Kind::OptionalText && (it == source.end() || it->is_null())) return std::nullopt;
    if (it == source.end() || it->is_null()) return bad_request("missing field `" + key + "`");
    // The slot is made before the type is checked; when a check fails, the arguments are thrown
    // away with it.
    json& slot = args[std::string(field.as.empty() ? field.key : field.as)];
    switch (field.kind) {
      case Kind::Text:
      case Kind::OptionalText:
        if (!it->is_string()) return bad_request("field `" + key + "` must be a string");
        slot = *it;
        break;
      case Kind::Flag:
        // From a query just "1" and "0" pass, so staged=true is refused; in a body the value must
        // be a real true or false.
        if (from_query) {
          if (*it != "1" && *it != "0") return bad_request("field `" + key + "` must be 1 or 0");
          slot = *it == "1";
        } else {
          if (!it->is_boolean()) return bad_request("field `" + key + "` must be a boolean");
          slot = *it;
        }
        break;
      case Kind::Number:
        if (from_query) {
          auto number = decimal(it->get_ref<const std::string&>());
          if (!number) return bad_request("field `" + key + "` must be a whole number in decimal");
          slot = *number;
        } else {
          if (!it->is_number_integer()) return bad_request("field `" + key + "` must be a whole number");
          slot = *it;
        }
        break;
      case Kind::List:
        if (!it->is_array()) return bad_request("field `" + key + "` must be an array");
        slot = *it;
        break;
    }
    return std::nullopt;
  };
  // Required for every row though none lists it; taken first, so its absence is what is reported
  // when several fields are missing.
  if (auto refused = take(Field("root"))) return *refused;
  for (const Field& field : endpoint->fields) {
    if (field.key.empty()) break;
    if (auto refused = take(field)) return *refused;
  }
  return CommandCall{std::string(endpoint->command), std::move(args), std::string(endpoint->wrap)};
}

std::variant<std::string, Refusal> unfurl_target(std::string_view method, const Query& query) {
  if (method != "GET")
    return Refusal{405, "method not allowed: " + std::string(method) + " " + std::string(kUnfurlPath)};
  auto it = query.find("url");
  if (it == query.end() || it->second.find_first_not_of(" \t\r\n") == std::string::npos)
    return bad_request("missing field `url`");
  return it->second;
}

// For kFetchTextPath the URL comes from the query of a GET; any other path is handled as the POST
// form, with `url`, `headers` and `body` in a JSON object. Neither form takes a root.
std::variant<CommandCall, Refusal> web_fetch_call(std::string_view method, std::string_view path, const Query& query,
                                                  std::string_view body) {
  const bool page = path == kFetchTextPath;
  if (method != (page ? "GET" : "POST"))
    return Refusal{405, "method not allowed: " + std::string(method) + " " + std::string(path)};
  auto blank = [](const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; };
  if (page) {
    auto it = query.find("url");
    if (it == query.end() || blank(it->second)) return bad_request("missing field `url`");
    // The double braces make an object of one pair; json{"url", x} would be an array of two
    // strings.
    return CommandCall{"http_fetch_text", json{{"url", it->second}}, ""};
  }
  auto parsed = parse_body(body);
  if (auto* refused = std::get_if<Refusal>(&parsed)) return std::move(*refused);
  const json& fields = std::get<json>(parsed);
  if (!fields.is_object()) return bad_request("the request body must be a JSON object");
  auto url = fields.find("url");
  // The order counts: get<std::string>() throws on a value that is not a string, so is_string()
  // has to come first.
  if (url == fields.end() || !url->is_string() || blank(url->get<std::string>())) return bad_request("missing field `url`");
  // Missing or null headers become {} and a missing body "", so the command is given all three
  // keys each time.
  json headers = json::object();
  if (auto it = fields.find("headers"); it != fields.end() && !it->is_null()) {
    if (!it->is_object()) return bad_request("field `headers` must be an object of strings");
    for (const auto& [name, value] : it->items())
      if (!value.is_string()) return bad_request("field `headers` must be an object of strings");
    headers = *it;
  }
  std::string text;
  if (auto it = fields.find("body"); it != fields.end() && !it->is_null()) {
    if (!it->is_string()) return bad_request("field `body` must be a string");
    text = it->get<std::string>();
  }
  return CommandCall{"http_post_json", json{{"url", *url}, {"headers", std::move(headers)}, {"body", std::move(text)}},
                     ""};
}

std::optional<std::string_view> usage_command(std::string_view path) {
  if (path == kClaudeUsagePath) return "claude_usage";
  if (path == kCodexUsagePath) return "codex_usage";
  return std::nullopt;
}

std::variant<FileTarget, Refusal> file_bytes_target(std::string_view method, const Query& query) {
  if (method != "GET")
    return Refusal{405, "method not allowed: " + std::string(method) + " " + std::string(kFileBytesPath)};
  FileTarget target;
  for (auto [key, out] : {std::pair{"root", &target.root}, std::pair{"relPath", &target.rel}}) {
    auto it = query.find(key);
    if (it == query.end()) return bad_request(std::string("missing field `") + key + "`");
    *out = it->second;
  }
  return target;
}

// Three outcomes: a range with both ends included; Unsatisfiable, when no byte of the file falls
// in it; and monostate, when the header is not one plain byte range. With size 1000, "bytes=0-99"
// gives 0 to 99, "bytes=900-5000" gives 900 to 999, "bytes=-100" also gives 900 to 999, and
// "bytes=1000-" is unsatisfiable.
std::variant<std::monostate, ByteRange, Unsatisfiable> byte_range(std::string_view header, std::uint64_t size) {
  constexpr std::string_view unit = "bytes=";
  if (!header.starts_with(unit)) return std::monostate{};
  std::string_view spec = header.substr(unit.size());
  while (!spec.empty() && (spec.front() == ' ' || spec.front() == '\t')) spec.remove_prefix(1);
  while (!spec.empty() && (spec.back() == ' ' || spec.back() == '\t')) spec.remove_suffix(1);
  const std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) return std::monostate{};
  auto number = [](std::string_view text) -> std::optional<std::uint64_t> {
    std::uint64_t value = 0;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
  };
  const std::string_view from = spec.substr(0, dash), to = spec.substr(dash + 1);
  if (from.empty()) {  // the last n bytes
    auto n = number(to);
    if (!n) return std::monostate{};
    // An empty file has to be caught before size - 1, which would wrap around to the largest
    // 64-bit number.
    if (*n == 0 || size == 0) return Unsatisfiable{};
    // Asking for more than there is gives the whole file: with size 50, "bytes=-100" gives 0 to
    // 49.
    return ByteRange{size - std::min(*n, size), size - 1};
  }
  auto first = number(from);
  if (!first) return std::monostate{};
  std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
  if (!to.empty()) {
    auto given = number(to);
    if (!given || *given < *first) return std::monostate{};
    last = *given;
  }
  // With size 0 every start is caught here, so size - 1 below cannot wrap.
  if (*first >= size) return Unsatisfiable{};
  return ByteRange{*first, std::min(last, size - 1)};
}

// A request that matches no row gets Fields, the same as the rows that name no kind.
BodyKind body_kind(std::string_view method, std::string_view path) {
  // A prompt relayed to a model may carry whole notes and pictures.
  if (path == kPostJsonPath) return BodyKind::Note;
  const Endpoint* endpoint = find_endpoint(method, path);
  return endpoint ? endpoint->body : BodyKind::Fields;
}

bool host_allowed(std::string_view host) {
  // What follows the name: nothing, or ':' and a port number.
  auto port_ok = [](std::string_view rest) {
    if (rest.empty()) return true;
    return rest.front() == ':' && rest.size() <= 6 && rest.find_first_not_of("0123456789", 1) == std::string_view::npos;
  };
  if (host.starts_with('[')) {
    std::size_t close = host.find(']');
    // For "[::1]:7777" `close` is 4, the name is "::1" and the rest ":7777". Other spellings of
    // the same address do not match.
    return close != std::string_view::npos && host.substr(1, close - 1) == "::1" && port_ok(host.substr(close + 1));
  }
  const std::size_t colon = host.find(':');
  // An IPv6 address without brackets ends here, since its second colon is not a digit.
  if (!port_ok(colon == std::string_view::npos ? std::string_view() : host.substr(colon))) return false;
  std::string name(host.substr(0, colon));
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (!name.empty() && name.back() == '.') name.pop_back();  // the name's absolute form
  if (name == "localhost" || name.ends_with(".localhost")) return true;
  // 127.a.b.c, each part a decimal number up to 255.
  int parts = 0;
  for (std::string_view rest = name;; ++parts) {
    std::size_t dot = rest.find('.');
    std::string_view part = rest.substr(0, dot);
    // The length limit comes before stoi, which thus sees one to three digits and cannot throw.
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos ||
        std::stoi(std::string(part)) > 255 || (parts == 0 && part != "127"))
      return false;
    if (dot == std::string_view::npos) return parts == 3;
    rest.remove_prefix(dot + 1);
  }
}

// Chooses the HTTP status from the wording of a command's error, so a change to such a text can
// change the status. The first match wins: a message with both "already exists" and "(os error 2)"
// gives 409, not 404. What matches nothing is a 500.
unsigned status_for_error(std::string_view message) {
  auto has = [&](std::string_view part) { return message.find(part) != std::string_view::npos; };
  // The closing bracket is part of the match; without it 1 would also be found in "(os error 13)"
  // and "(os error 17)".
  auto os = [&](int number) { return has("(os error " + std::to_string(number) + ")"); };
  if (message.starts_with("invalid path") || message.starts_with("invalid args") || message.starts_with("invalid URL") ||
      message.starts_with("invalid commit hash") || message.starts_with("invalid PR number"))
    return 400;
  // A pull request that the tool does not know (or a tool that cannot say).
  if ((message.starts_with("`gh` unavailable") || message.starts_with("`glab` unavailable")) &&
      message.ends_with(" not found"))
    return 404;
  if (has("already exists") || os(17) || os(39)) return 409;
  if (os(2) || message.starts_with("path does not exist") || message.starts_with("workspace root is not a directory") ||
      message.starts_with("not a directory: "))
    return 404;
  if (os(13) || os(1)) return 403;
  // On Linux 20, 21 and 36 stand for a file where a folder is needed, a folder where a file is
  // needed and a name that is too long. The capital in "Invalid " sets it apart from the
  // lower-case texts tested at the top.
  if (os(20) || os(21) || os(36) || has("did not contain valid UTF-8") || message.starts_with("Invalid ")) return 400;
  return 500;
}

}  // namespace orvane::bridge
