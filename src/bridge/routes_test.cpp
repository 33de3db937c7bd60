#include <gtest/gtest.h>

#include <variant>

#include "bridge/routes.hpp"
#include "bridge/token.hpp"

namespace orvane::bridge {
namespace {

TEST(BridgeRoutes, ReadsFormEncodedQueries) {
  auto [path, query] = split_target("/api/note?root=%2Fhome%2Fa%20b&relPath=x+y%2Fz.md&empty=&flag");
  EXPECT_EQ(path, "/api/note");
  EXPECT_EQ(query.at("root"), "/home/a b");
  EXPECT_EQ(query.at("relPath"), "x y/z.md");
  EXPECT_EQ(query.at("empty"), "");
  EXPECT_EQ(query.at("flag"), "");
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
    unsigned status;
  };
  const Case cases[] = {
      {"GET", "/api/notes", {{"root", "/r"}}, "", "workspace_list_notes", 0},
      {"GET", "/api/note", {{"root", "/r"}, {"relPath", "a.md"}}, "", "note_read", 0},
      {"POST", "/api/note", {}, R"({"root":"/r","relPath":"a.md","markdown":"","sidecar":"{}"})", "note_create", 0},
      {"PUT", "/api/file", {}, R"({"root":"/r","relPath":"a.bin","base64":""})", "file_write", 0},
      {"DELETE", "/api/folder", {{"root", "/r"}, {"relPath", "d"}}, "", "folder_delete", 0},
      {"POST", "/api/folder/rename", {}, R"({"root":"/r","from":"a","to":"b"})", "folder_rename", 0},
      {"GET", "/api/note", {{"root", "/r"}}, "", nullptr, 400},                 // relPath missing
      {"POST", "/api/note", {}, "not json", nullptr, 400},                        // body unreadable
      {"POST", "/api/note", {}, R"([1])", nullptr, 400},                          // not an object
      {"POST", "/api/note/rename", {}, R"({"root":"/r","from":1,"to":"b"})", nullptr, 400},
      {"PATCH", "/api/note", {}, "", nullptr, 405},
      {"GET", "/api/nothing", {}, "", nullptr, 404},
  };
  for (const auto& c : cases) {
    auto routed = route(c.method, c.path, c.query, c.body);
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    if (c.command) {
      ASSERT_TRUE(std::holds_alternative<CommandCall>(routed)) << std::get<Refusal>(routed).message;
      EXPECT_EQ(std::get<CommandCall>(routed).command, c.command);
      EXPECT_EQ(std::get<CommandCall>(routed).args["root"], "/r");
    } else {
      ASSERT_TRUE(std::holds_alternative<Refusal>(routed));
      EXPECT_EQ(std::get<Refusal>(routed).status, c.status);
    }
  }
}

TEST(BridgeRoutes, GivesCommandErrorsTheirStatus) {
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
      {"No space left on device (os error 28)", 500},
  };
  for (const auto& [message, status] : cases) EXPECT_EQ(status_for_error(message), status) << message;
}

TEST(BridgeToken, IsRandomHexAndComparedWhole) {
  std::string a = generate_token(), b = generate_token();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  EXPECT_TRUE(tokens_equal(a, a));
  EXPECT_FALSE(tokens_equal(a, b));
  EXPECT_FALSE(tokens_equal(a.substr(0, 63), a));
  EXPECT_FALSE(tokens_equal(a + "0", a));
  EXPECT_FALSE(tokens_equal("", a));
}

}  // namespace
}  // namespace orvane::bridge
