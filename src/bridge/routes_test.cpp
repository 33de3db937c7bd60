/*
 * Pins how the bridge turns request text into commands, refusals and statuses by calling its
 * functions directly, with no socket opened and no command run. Several tests are tables whose
 * loop makes one call per row and labels a failure with that row's request or input. Since route
 * answers with a variant, the loops assert which alternative it holds before reading it. A random
 * run then checks that odd mixtures of the same pieces still end in a command or a known refusal,
 * and a last test covers the bridge's token. The tests share no state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>
#include <variant>

#include "bridge/routes.hpp"
#include "bridge/token.hpp"

namespace orvane::bridge {
namespace {

using nlohmann::json;

TEST(BridgeRoutes, ReadsFormEncodedQueries) {
  // The query starts at the first '?'. A name with an empty value and a name with no '=' both end
  // up present with an empty string, so at() finds them instead of throwing.
  auto [path, query] = split_target("/api/note?root=%2Fhome%2Fa%20b&relPath=x+y%2Fz.md&empty=&flag");
  EXPECT_EQ(path, "/api/note");
  EXPECT_EQ(query.at("root"), "/home/a b");
  EXPECT_EQ(query.at("relPath"), "x y/z.md");
  EXPECT_EQ(query.at("empty"), "");
  EXPECT_EQ(query.at("flag"), "");
  // An escape that is not two hex digits stays as written: "%zz" has the wrong characters and "%4"
  // ends too early. Neither one spoils the other fields of the query.
  EXPECT_EQ(parse_query("a=%zz&b=%4").at("a"), "%zz");
  EXPECT_EQ(parse_query("a=%zz&b=%4").at("b"), "%4");
}

TEST(BridgeRoutes, MapsEndpointsToCommandsAndRefusesBadRequests) {
  struct Case {
    const char* method;
    const char* path;
    Query query;
    const char* body;
    const char* command;  // null: refused
    // Read only for rows whose command is null; the accepted rows carry 0 as a filler.
    unsigned status;
  };
  // GET and DELETE rows carry their fields in the query, PUT and POST rows in the JSON body. An
  // empty markdown, base64 or notes list is accepted, so a field has to be present with the right
  // type but need not hold anything.
  const Case cases[] = {
      {"GET", "/api/notes", {{"root", "/r"}}, "", "workspace_list_notes", 0},
      {"GET", "/api/note", {{"root", "/r"}, {"relPath", "a.md"}}, "", "note_read", 0},
      {"POST", "/api/note", {}, R"({"root":"/r","relPath":"a.md","markdown":"","sidecar":"{}"})", "note_create", 0},
      {"PUT", "/api/file", {}, R"({"root":"/r","relPath":"a.bin","base64":""})", "file_write", 0},
      {"DELETE", "/api/folder", {{"root", "/r"}, {"relPath", "d"}}, "", "folder_delete", 0},
      {"POST", "/api/folder/rename", {}, R"({"root":"/r","from":"a","to":"b"})", "folder_rename", 0},
      {"POST", "/api/notes/read", {}, R"({"root":"/r","relPaths":["a.md"]})", "note_read_batch", 0},
      {"POST", "/api/notes/write", {}, R"({"root":"/r","notes":[]})", "note_write_batch", 0},
      {"POST", "/api/scan/naming", {}, R"({"root":"/r","names":["old"]})", "workspace_scan_naming", 0},
      {"POST", "/api/scan/naming", {}, R"({"root":"/r"})", nullptr, 400},  // names missing
      {"POST", "/api/notes/read", {}, R"({"root":"/r","relPaths":"a.md"})", nullptr, 400},  // not a list
      {"POST", "/api/notes/write", {}, R"({"root":"/r"})", nullptr, 400},                   // notes missing
      {"GET", "/api/note", {{"root", "/r"}}, "", nullptr, 400},                             // relPath missing
      {"POST", "/api/note", {}, "not json", nullptr, 400},                                  // body unreadable
      {"POST", "/api/note", {}, R"([1])", nullptr, 400},                                    // not an object
      {"POST", "/api/note/rename", {}, R"({"root":"/r","from":1,"to":"b"})", nullptr, 400},
      {"PATCH", "/api/note", {}, "", nullptr, 405},
      {"GET", "/api/nothing", {}, "", nullptr, 404},
  };
  for (const auto& c : cases) {
    auto routed = route(c.method, c.path, c.query, c.body);
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    if (c.command) {
      // The streamed message is evaluated only when the assertion fails, which is when the variant
      // holds a Refusal, so this std::get does not throw. ASSERT also leaves the test there, which
      // keeps the CommandCall reads below from running on the wrong alternative.
      ASSERT_TRUE(std::holds_alternative<CommandCall>(routed)) << std::get<Refusal>(routed).message;
      EXPECT_EQ(std::get<CommandCall>(routed).command, c.command);
      // Accepted rows all use "/r", so one constant serves the whole table. The json here is not
      // const, so a missing "root" would be inserted as null and fail the comparison.
      EXPECT_EQ(std::get<CommandCall>(routed).args["root"], "/r");
    } else {
      ASSERT_TRUE(std::holds_alternative<Refusal>(routed));
      EXPECT_EQ(std::get<Refusal>(routed).status, c.status);
    }
  }
}

// Every git operation, with the argument shapes of its command: in a query a number is its
// decimal text and a flag "1" or "0"; the stash operations' `ref` is the command's `stashRef`.
TEST(BridgeRoutes, MapsTheGitOperationsToTheirCommands) {
  struct Case {
    const char* method;
    const char* path;
    // GET rows leave root out, because the loop adds it; the POST rows spell it in their body.
    Query query;
    const char* body;
    const char* command;
    json args;  // besides root
    // The default lets rows omit it. Only commit-diff sets it: its result is answered as {"diff":
    // result}.
    const char* wrap = "";
  };
  // Expected arguments are typed: the query text "12" must arrive as the number 12 and staged "1"
  // as true. Routing judges form, not meaning, so number -5 passes here, as do an empty paths
  // list, and a search text keeps its outer spaces.
  const Case cases[] = {
      {"GET", "/api/git/info", {}, "", "git_info", json::object()},
      {"GET", "/api/git/graph", {}, "", "git_graph", json::object()},
      {"GET", "/api/git/pr-count", {}, "", "git_pr_count", json::object()},
      {"GET", "/api/git/pr-list", {}, "", "git_pr_list", json::object()},
      {"GET", "/api/git/pr-state", {{"number", "12"}}, "", "git_pr_state", {{"number", 12}}},
      {"GET", "/api/git/pr-detail", {{"number", "-5"}}, "", "git_pr_detail", {{"number", -5}}},
      {"GET", "/api/git/pr-search", {{"query", " a b "}}, "", "git_pr_search", {{"query", " a b "}}},
      {"GET", "/api/git/tags", {}, "", "git_tags", json::object()},
      {"GET", "/api/git/stash-list", {}, "", "git_stash_list", json::object()},
      {"POST", "/api/git/stash-push", {}, R"({"root":"/r","message":"m"})", "git_stash_push", {{"message", "m"}}},
      {"POST", "/api/git/stash-apply", {}, R"({"root":"/r","ref":"stash@{0}"})", "git_stash_apply", {{"stashRef", "stash@{0}"}}},
      {"POST", "/api/git/stash-pop", {}, R"({"root":"/r","ref":"stash@{1}"})", "git_stash_pop", {{"stashRef", "stash@{1}"}}},
      {"POST", "/api/git/stash-drop", {}, R"({"root":"/r","ref":"x"})", "git_stash_drop", {{"stashRef", "x"}}},
      {"GET", "/api/git/commit-detail", {{"hash", "abcd"}}, "", "git_commit_detail", {{"hash", "abcd"}}},
      {"GET", "/api/git/status", {}, "", "git_status", json::object()},
      {"GET", "/api/git/worktrees", {}, "", "git_worktree_list", json::object()},
      {"POST", "/api/git/worktree-add", {}, R"({"root":"/r","path":"/w","branch":"b","createBranch":true})",
       "git_worktree_add", {{"path", "/w"}, {"branch", "b"}, {"createBranch", true}}},
      {"POST", "/api/git/worktree-remove", {}, R"({"root":"/r","path":"/w","force":false})", "git_worktree_remove",
       {{"path", "/w"}, {"force", false}}},
      {"GET", "/api/git/commit-context", {}, "", "git_commit_context", json::object()},
      {"GET", "/api/git/pr-context", {}, "", "git_pr_context", json::object()},
      {"GET", "/api/git/diff", {{"path", "a.md"}, {"staged", "1"}}, "", "git_diff_file", {{"path", "a.md"}, {"staged", true}}},
      {"GET", "/api/git/diff", {{"path", "a.md"}, {"staged", "0"}}, "", "git_diff_file", {{"path", "a.md"}, {"staged", false}}},
      {"GET", "/api/git/commit-diff", {{"hash", "abcd"}}, "", "git_commit_diff", {{"hash", "abcd"}}, "diff"},
      {"POST", "/api/git/stage", {}, R"({"root":"/r","paths":["a.md"]})", "git_stage", {{"paths", {"a.md"}}}},
      {"POST", "/api/git/unstage", {}, R"({"root":"/r","paths":[]})", "git_unstage", {{"paths", json::array()}}},
      {"POST", "/api/git/discard", {}, R"({"root":"/r","paths":["d/"]})", "git_discard", {{"paths", {"d/"}}}},
      {"POST", "/api/git/commit", {}, R"({"root":"/r","message":"m","amend":false})", "git_commit",
       {{"message", "m"}, {"amend", false}}},
      {"POST", "/api/git/push", {}, R"({"root":"/r"})", "git_push", json::object()},
      {"POST", "/api/git/pull", {}, R"({"root":"/r"})", "git_pull", json::object()},
      {"POST", "/api/git/fetch", {}, R"({"root":"/r"})", "git_fetch", json::object()},
      {"POST", "/api/git/checkout", {}, R"({"root":"/r","branch":"main"})", "git_checkout", {{"branch", "main"}}},
      {"POST", "/api/git/branch", {}, R"({"root":"/r","name":"n"})", "git_create_branch", {{"name", "n"}}},
      {"POST", "/api/git/init", {}, R"({"root":"/r"})", "git_init", json::object()},
      {"POST", "/api/git/pr", {}, R"({"root":"/r","title":"t","body":""})", "git_create_pr", {{"title", "t"}, {"body", ""}}},
  };
  std::set<std::string> commands;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    // The table is const, so root is added to a copy.
    Query query = c.query;
    if (std::string(c.method) == "GET") query["root"] = "/r";
    auto routed = route(c.method, c.path, query, c.body);
    ASSERT_TRUE(std::holds_alternative<CommandCall>(routed)) << std::get<Refusal>(routed).message;
    const auto& call = std::get<CommandCall>(routed);
    EXPECT_EQ(call.command, c.command);
    json expected = c.args;
    expected["root"] = "/r";
    // Compares the whole object, so an argument that should not be there fails the test just as a
    // missing one does.
    EXPECT_EQ(call.args, expected);
    EXPECT_EQ(call.wrap, c.wrap);
    commands.insert(call.command);
  }
  // The table has 34 rows, and git_diff_file appears in two of them, once for each value of
  // staged, which leaves 33 distinct commands. A row for a new command must raise this number.
  EXPECT_EQ(commands.size(), 33u);

  // Each row breaks one field of an otherwise routable request. 9223372036854775808 is 2^63, one
  // more than a signed 64-bit integer holds. "+5" is refused although "-5" is taken, and a query
  // flag spelled "true" is refused although a body needs a real boolean. The stash-pop row sends
  // the command's own name stashRef, which does not stand in for the request's `ref`.
  const std::tuple<const char*, const char*, Query, const char*, const char*> refused[] = {
      {"GET", "/api/git/pr-state", {{"root", "/r"}, {"number", "abc"}}, "", "field `number` must be a whole number in decimal"},
      {"GET", "/api/git/pr-state", {{"root", "/r"}, {"number", "+5"}}, "", "field `number` must be a whole number in decimal"},
      {"GET", "/api/git/pr-state", {{"root", "/r"}, {"number", "1.5"}}, "", "field `number` must be a whole number in decimal"},
      {"GET", "/api/git/pr-detail", {{"root", "/r"}, {"number", "9223372036854775808"}}, "",
       "field `number` must be a whole number in decimal"},
      {"GET", "/api/git/pr-detail", {{"root", "/r"}}, "", "missing field `number`"},
      {"GET", "/api/git/diff", {{"root", "/r"}, {"path", "a"}, {"staged", "true"}}, "", "field `staged` must be 1 or 0"},
      {"POST", "/api/git/commit", {}, R"({"root":"/r","message":"m","amend":"no"})", "field `amend` must be a boolean"},
      {"POST", "/api/git/stash-pop", {}, R"({"root":"/r","stashRef":"stash@{0}"})", "missing field `ref`"},
      {"POST", "/api/git/stage", {}, R"({"root":"/r","paths":"a.md"})", "field `paths` must be an array"},
      {"POST", "/api/git/push", {}, R"({})", "missing field `root`"},
  };
  for (const auto& [method, path, query, body, message] : refused) {
    auto routed = route(method, path, query, body);
    ASSERT_TRUE(std::holds_alternative<Refusal>(routed)) << path << " " << body;
    EXPECT_EQ(std::get<Refusal>(routed).status, 400u);
    // The wording is compared exactly, so rephrasing a refusal means changing the table as well.
    EXPECT_EQ(std::get<Refusal>(routed).message, message);
  }
  // With root supplied, only the method is wrong here and only the path in the next check, which
  // separates 405 from 404.
  EXPECT_EQ(std::get<Refusal>(route("GET", "/api/git/push", {{"root", "/r"}}, "")).status, 405u);
  EXPECT_EQ(std::get<Refusal>(route("GET", "/api/git/nothing", {{"root", "/r"}}, "")).status, 404u);
}

TEST(BridgeRoutes, TakesALinkPreviewsAddressFromTheQuery) {
  EXPECT_EQ(std::get<std::string>(unfurl_target("GET", {{"url", "https://a.example/?q=1"}})), "https://a.example/?q=1");
  // The url is valid, so the refusal can come only from the method.
  EXPECT_EQ(std::get<Refusal>(unfurl_target("POST", {{"url", "https://a.example/"}})).status, 405u);
  EXPECT_EQ(std::get<Refusal>(unfurl_target("GET", {})).status, 400u);
  // A blank url gets the same message as an absent one.
  EXPECT_EQ(std::get<Refusal>(unfurl_target("GET", {{"url", " "}})).message, "missing field `url`");
}

TEST(BridgeRoutes, GivesCommandErrorsTheirStatus) {
  // The status is worked out from the message text alone, so near-identical wordings matter: "Is a
  // directory" gives 400, "not a directory" gives 404 and "Directory not empty" gives 409. A
  // message that fits no known case falls to 500, as the full disk and the missing remote do.
  const std::pair<const char*, unsigned> cases[] = {
      {"invalid path: parent-dir traversal not allowed", 400},
      {"invalid path: must be relative", 400},
      {"Invalid padding", 400},
      {"note already exists: a.md", 409},
      {"target already exists: b.md", 409},
      {"Directory not empty (os error 39)", 409},
      {"No such file or directory (os error 2)", 404},
      {"workspace root is not a directory: /x", 404},
      {"Permission denied (os error 13)", 403},
      {"Is a directory (os error 21)", 400},
      {"not a directory: Projects", 404},
      {"No space left on device (os error 28)", 500},
      {"invalid commit hash: \"zz\"", 400},
      {"invalid PR number: -5", 400},
      {"`gh` unavailable or PR #7 not found", 404},
      {"`glab` unavailable or MR !7 not found", 404},
      {"PR detail needs a GitHub or GitLab remote", 500},
  };
  for (const auto& [message, status] : cases) EXPECT_EQ(status_for_error(message), status) << message;
}

TEST(BridgeRoutes, RefusesBodiesItCannotTakeWithABadRequest) {
  // The largest double is about 1.8e308, so 1e400 is out of range while 1e308 parses and is
  // refused only for not being an object. "[1e999999]" is not an object either, yet the range
  // message is the one given. Forty nested arrays are too deep even inside a body whose required
  // fields are all valid.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"root":"/r","relPath":"a.md","x":1e400})", "the request body holds a number out of range"},
      {"[1e999999]", "the request body holds a number out of range"},
      {"-1e99999", "the request body holds a number out of range"},
      {std::string(100, '[') + std::string(100, ']'), "the request body is nested too deeply"},
      {R"({"root":"/r","relPath":"a.md","deep":)" + std::string(40, '[') + std::string(40, ']') + "}",
       "the request body is nested too deeply"},
      {"", "the request body is not JSON"},
      {"\xff", "the request body is not JSON"},
      {"1e308", "the request body must be a JSON object"},
  };
  for (const auto& [body, message] : cases) {
    auto routed = route("POST", "/api/note/download", {}, body);
    ASSERT_TRUE(std::holds_alternative<Refusal>(routed)) << body;
    EXPECT_EQ(std::get<Refusal>(routed).status, 400u) << body;
    EXPECT_EQ(std::get<Refusal>(routed).message, message) << body;
  }
  // Nesting that a request may well carry beside its fields is read.
  auto routed = route("POST", "/api/note/download", {}, R"({"root":"/r","relPath":"a.md","x":[[{"y":1e300}]]})");
  // The unknown field `x` is no error, 1e300 fits a double, and the nesting is four levels
  // counting the outer object.
  EXPECT_TRUE(std::holds_alternative<CommandCall>(routed));
}

// The kind depends on the method as well as the path: PUT /api/file is an Upload, but POST on the
// same path is not.
TEST(BridgeRoutes, SortsBodiesByWhatTheyCarry) {
  EXPECT_EQ(body_kind("PUT", "/api/note"), BodyKind::Note);
  EXPECT_EQ(body_kind("POST", "/api/note"), BodyKind::Note);
  // A batch of notes counts as a Note, whereas a rename carries just names and stays with Fields.
  EXPECT_EQ(body_kind("POST", "/api/notes/write"), BodyKind::Note);
  EXPECT_EQ(body_kind("PUT", "/api/file"), BodyKind::Upload);
  EXPECT_EQ(body_kind("POST", "/api/file"), BodyKind::Fields);  // not an endpoint: no room for a body
  EXPECT_EQ(body_kind("POST", "/api/note/rename"), BodyKind::Fields);
  EXPECT_EQ(body_kind("GET", "/api/notes"), BodyKind::Fields);
}

TEST(BridgeRoutes, TakesOnlyLoopbackHosts) {
  // A name must match as a whole: "localhost.evil.example" merely starts like a loopback name, and
  // "mylocalhost" ends like one but lacks the dot that "app.localhost" has. Case and one trailing
  // dot do not matter. An address needs four parts of at most 255, and IPv6 needs its brackets. A
  // port may be empty after the colon, but not letters or a number as large as 77777777.
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},
      {"127.0.0.1:7777", true},
      {"127.1.2.3:80", true},
      {"localhost", true},
      {"LOCALHOST:7777", true},
      {"localhost.", true},
      {"app.localhost", true},
      {"[::1]", true},
      {"[::1]:7777", true},
      {"", false},
      {"evil.example", false},
      {"evil.example:7777", false},
      {"localhost.evil.example", false},
      {"127.0.0.1.evil.example", false},
      {"128.0.0.1", false},
      {"127.0.0.256", false},
      {"127.0.0", false},
      {"127.0.0.1:", true},
      {"127.0.0.1:x", false},
      {"127.0.0.1:77777777", false},
      {"[::2]", false},
      {"[::1", false},
      {"[::1]x", false},
      {"0.0.0.0", false},
      {"::1", false},
      {"mylocalhost", false},
  };
  for (const auto& [host, allowed] : cases) EXPECT_EQ(host_allowed(host), allowed) << host;
}

// Random requests, a few thousand, each built from pieces of real ones: routing answers each with a
// command or a refusal of a known status, and throws for none.
TEST(BridgeRoutes, RoutesRandomInputWithoutFailing) {
  // The fixed seed repeats the same inputs on each run of one build, so a failure can be
  // reproduced.
  std::mt19937 random(20261215);
  // Captures the generator by reference so each pick advances it, and returns a copy of the chosen
  // string.
  auto pick = [&](const auto& options) { return options[random() % std::size(options)]; };
  const std::string methods[] = {"GET", "PUT", "POST", "DELETE", "PATCH", "", "get", "POST\r\n"};
  const std::string paths[] = {
      "/api/notes", "/api/note", "/api/note/rename", "/api/file", "/api/folder", "/api/folder/rename", "/api/scan",
      "/api/",      "",          "/api/note/../file", "/api/git/pr-state", "/api/git/commit", "/api/git/diff"};
  // Besides valid tokens there are numbers just past the integer limits (2^64 and -2^63 - 1),
  // exponents too large or too small for a double, a lone surrogate, bytes that are not UTF-8, a
  // bad escape and openings that are never closed.
  const std::string pieces[] = {"{",
                                "}",
                                "[",
                                "]",
                                ",",
                                ":",
                                "\"root\"",
                                "\"relPath\"",
                                "\"from\"",
                                "\"to\"",
                                "\"markdown\"",
                                "\"sidecar\"",
                                "\"base64\"",
                                "\"number\"",
                                "\"amend\"",
                                "\"/r\"",
                                "\"a.md\"",
                                "1e400",
                                "-1e99999",
                                "1e-400",
                                "18446744073709551616",
                                "-9223372036854775809",
                                "0.5",
                                "null",
                                "true",
                                "\"\\ud800\"",
                                "\"\\u0000\"",
                                "\"\xff\xfe\"",
                                "\"\\x\"",
                                " ",
                                "\"",
                                "[[[[[[[[",
                                "{\"a\":{\"b\":"};
  // Covers bad escapes, a repeated name whose last value is a NUL byte, empty names, a number too
  // long for 64 bits, and a relPath that decodes to "../x".
  const std::string targets[] = {"root=%2Fr&relPath=a.md",       "root=/r",   "relPath=%", "root=%zz&root=%00", "=&&=",
                                 "root=/r&number=-12&staged=1&path=a", "root=/r&number=99999999999999999999",
                                 "root=%2Fr&relPath=%2e%2e%2Fx", "a=b+c%20d", ""};
  std::set<unsigned> statuses;
  for (int i = 0; i < 5000; ++i) {
    std::string body;
    const int parts = static_cast<int>(random() % 24);
    for (int p = 0; p < parts; ++p) body += pick(pieces);
    // Loose pieces seldom form an object, so about one body in four wraps them as the value of `x`
    // beside valid fields, which lets more requests get past parsing.
    if (random() % 4 == 0)
      body = R"({"root":"/r","relPath":"a.md","markdown":"","sidecar":"","from":"a","to":"b","base64":"","x":)" + body +
             "}";
    // Overwrites one byte in about one body in eight. The empty check comes before the modulo by
    // the body's size, which would otherwise divide by zero.
    if (random() % 8 == 0 && !body.empty()) body[random() % body.size()] = static_cast<char>(random());
    auto [path, query] = split_target(pick(paths) + "?" + pick(targets));
    // The block is a macro argument, so a comma outside parentheses would split it in two.
    ASSERT_NO_THROW({
      auto routed = route(pick(methods), path, query, body);
      if (auto* refused = std::get_if<Refusal>(&routed))
        statuses.insert(refused->status);
      else
        EXPECT_TRUE(std::get<CommandCall>(routed).args["root"].is_string());
    }) << body;
  }
  // Equality works both ways: no other status may occur, and each of these three must occur at
  // least once. Trimming the lists above could leave one unreached and fail here.
  EXPECT_EQ(statuses, (std::set<unsigned>{400, 404, 405}));
}

TEST(BridgeToken, IsRandomHexAndComparedWhole) {
  std::string a = generate_token(), b = generate_token();
  // 64 hex digits spell 32 bytes.
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  EXPECT_TRUE(tokens_equal(a, a));
  EXPECT_FALSE(tokens_equal(a, b));
  // A token short by its last character and one with a character added are both refused, so a
  // matching prefix is not enough.
  EXPECT_FALSE(tokens_equal(a.substr(0, 63), a));
  EXPECT_FALSE(tokens_equal(a + "0", a));
  EXPECT_FALSE(tokens_equal("", a));
}

}  // namespace
}  // namespace orvane::bridge
