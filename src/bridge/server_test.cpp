// The bridge served for real on loopback, spoken to over HTTP and WebSocket.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <regex>
#include <thread>

#include "bridge/server.hpp"
#include "lib/percent.hpp"
#include "workspace/test_support.hpp"

namespace orvane::bridge {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using nlohmann::json;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
using namespace std::chrono_literals;

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

struct Reply {
  unsigned status = 0;
  std::string body;
  http::response<http::string_body> raw;
  json json_body() const { return json::parse(body); }
};

// A query value: every byte but the unreserved ones and '/' percent-encoded.
std::string encode(std::string_view text) { return orvane::percent_encode_path(text); }

Reply send(std::uint16_t port, http::verb method, const std::string& target, const std::string& body = "",
           std::optional<std::string> token = kToken, const std::string& origin = "") {
  net::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  http::request<http::string_body> req{method, target, 11};
  req.set(http::field::host, "127.0.0.1");
  if (token) req.set(http::field::authorization, "Bearer " + *token);
  if (!origin.empty()) req.set(http::field::origin, origin);
  if (!body.empty()) {
    req.set(http::field::content_type, "application/json");
    req.body() = body;
  }
  req.prepare_payload();
  http::write(stream, req);
  beast::flat_buffer buffer;
  Reply reply;
  http::read(stream, buffer, reply.raw);
  reply.status = reply.raw.result_int();
  reply.body = reply.raw.body();
  return reply;
}

class BridgeServer : public ::testing::Test {
 protected:
  BridgeServer() {
    root = tmp.path() + "/notes";
    other = tmp.path() + "/other";
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(other);
    Options options;
    options.port = 0;
    options.roots = {root};
    options.token = kToken;
    options.origins = {"http://127.0.0.1:3000"};
    server = std::make_unique<Server>(options);
    server->start();
    port = server->port();
  }
  ~BridgeServer() override { server->stop(); }

  Reply get(const std::string& path, const std::string& query) {
    return send(port, http::verb::get, path + "?root=" + encode(root) + query);
  }
  Reply body(http::verb method, const std::string& path, json fields) {
    fields["root"] = root;
    return send(port, method, path, fields.dump());
  }

  TempDir tmp;
  std::string root, other;
  std::unique_ptr<Server> server;
  std::uint16_t port = 0;
};

TEST_F(BridgeServer, ChecksTheTokenOnEveryRequest) {
  const std::string roots = "/api/fs/roots";
  EXPECT_EQ(send(port, http::verb::get, roots, "", std::nullopt).status, 401u);
  EXPECT_EQ(send(port, http::verb::get, roots, "", "wrong").status, 401u);
  EXPECT_EQ(send(port, http::verb::get, roots, "", std::string(kToken) + "x").status, 401u);
  EXPECT_EQ(send(port, http::verb::get, "/api/notes?root=" + encode(root), "", std::nullopt).status, 401u);
  Reply ok = send(port, http::verb::get, roots);
  ASSERT_EQ(ok.status, 200u) << ok.body;
  std::string canonical = std::filesystem::canonical(root).string();
  EXPECT_EQ(ok.json_body(), (json{{"roots", {{{"name", "notes"}, {"path", canonical}}}}}));
}

TEST_F(BridgeServer, ServesOnlyTheGrantedRoots) {
  write_file(other + "/secret.md", "x");
  Reply refused = send(port, http::verb::get, "/api/notes?root=" + encode(other));
  EXPECT_EQ(refused.status, 403u);
  EXPECT_EQ(refused.body, "root not granted: " + other);
  EXPECT_EQ(send(port, http::verb::get, "/api/notes?root=" + encode(root + "/..")).status, 403u);
  EXPECT_EQ(send(port, http::verb::get, "/api/notes?root=%2Fnowhere").status, 403u);
  // The same folder written another way is the granted root.
  EXPECT_EQ(send(port, http::verb::get, "/api/notes?root=" + encode(root + "/")).status, 200u);
  std::filesystem::create_directory_symlink(root, tmp.path() + "/link");
  EXPECT_EQ(send(port, http::verb::get, "/api/notes?root=" + encode(tmp.path() + "/link")).status, 200u);
}

TEST_F(BridgeServer, RefusesPathsThatLeaveTheRootAndChangesNothing) {
  const std::string outside = tmp.path() + "/escaped.md";
  const std::pair<const char*, const char*> cases[] = {
      {"../escaped.md", "invalid path: parent-dir traversal not allowed"},
      {"a/../../escaped.md", "invalid path: parent-dir traversal not allowed"},
      {"/tmp/escaped.md", "invalid path: must be relative"},
  };
  for (const auto& [rel, message] : cases) {
    Reply r = body(http::verb::put, "/api/note", {{"relPath", rel}, {"markdown", "x"}, {"sidecar", "{}"}});
    EXPECT_EQ(r.status, 400u) << rel;
    EXPECT_EQ(r.body, message);
    EXPECT_EQ(get("/api/note", "&relPath=" + encode(rel)).status, 400u);
  }
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_FALSE(std::filesystem::exists("/tmp/escaped.md"));
}

TEST_F(BridgeServer, ServesNotesFilesAndFoldersInTheDesktopShapes) {
  json note = {{"relPath", "Ideas.md"}, {"markdown", "# Ideas\n"}, {"sidecar", "{\"v\":1}"}};
  Reply created = body(http::verb::post, "/api/note", note);
  EXPECT_EQ(created.status, 204u) << created.body;
  EXPECT_TRUE(created.body.empty());
  Reply again = body(http::verb::post, "/api/note", note);
  EXPECT_EQ(again.status, 409u);
  EXPECT_EQ(again.body, "note already exists: Ideas.md");

  EXPECT_EQ(get("/api/note", "&relPath=Ideas.md").json_body(),
            (json{{"markdown", "# Ideas\n"}, {"sidecar", "{\"v\":1}"}}));
  EXPECT_EQ(body(http::verb::put, "/api/note", {{"relPath", "Ideas.md"}, {"markdown", "# More\n"}, {"sidecar", "{}"}})
                .status,
            204u);
  json listed = get("/api/notes", "").json_body();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["relPath"], "Ideas.md");
  EXPECT_EQ(get("/api/scan", "").json_body()[0]["text"], "# More\n");

  EXPECT_EQ(body(http::verb::post, "/api/note/rename", {{"from", "Ideas.md"}, {"to", "Plans.md"}}).status, 204u);
  EXPECT_EQ(read_file(root + "/Plans.md"), "# More\n");
  EXPECT_EQ(get("/api/note", "&relPath=Ideas.md").status, 404u);
  EXPECT_EQ(send(port, http::verb::delete_, "/api/note?root=" + encode(root) + "&relPath=Plans.md").status, 204u);
  EXPECT_FALSE(std::filesystem::exists(root + "/Plans.md"));

  EXPECT_EQ(body(http::verb::put, "/api/file", {{"relPath", "img/a.bin"}, {"base64", "AAEC"}}).status, 204u);
  EXPECT_EQ(get("/api/file", "&relPath=img%2Fa.bin").json_body(), (json{{"base64", "AAEC"}}));
  EXPECT_EQ(body(http::verb::put, "/api/file", {{"relPath", "b.bin"}, {"base64", "A"}}).status, 400u);
  EXPECT_FALSE(std::filesystem::exists(root + "/b.bin"));
  json files = get("/api/files", "").json_body();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]["relPath"], "img/a.bin");
  EXPECT_EQ(files[0]["size"], 3);

  EXPECT_EQ(body(http::verb::post, "/api/folder", {{"relPath", "Projects/2027"}}).status, 204u);
  EXPECT_EQ(body(http::verb::post, "/api/folder/rename", {{"from", "Projects"}, {"to", "Work"}}).status, 204u);
  json folders = get("/api/folders", "").json_body();
  EXPECT_NE(std::find(folders.begin(), folders.end(), "Work/2027"), folders.end()) << folders.dump();
  EXPECT_EQ(send(port, http::verb::delete_, "/api/folder?root=" + encode(root) + "&relPath=Work").status, 204u);
  EXPECT_FALSE(std::filesystem::exists(root + "/Work"));
  EXPECT_EQ(send(port, http::verb::delete_, "/api/file?root=" + encode(root) + "&relPath=img%2Fa.bin").status, 204u);
}

TEST_F(BridgeServer, AnswersMalformedRequestsClearly) {
  EXPECT_EQ(send(port, http::verb::post, "/api/note", "{not json").status, 400u);
  Reply missing = send(port, http::verb::get, "/api/note?root=" + encode(root));
  EXPECT_EQ(missing.status, 400u);
  EXPECT_EQ(missing.body, "missing field `relPath`");
  EXPECT_EQ(send(port, http::verb::patch, "/api/note").status, 405u);
  EXPECT_EQ(send(port, http::verb::get, "/api/unknown").status, 404u);
}

TEST_F(BridgeServer, AllowsOnlyTheOriginsItServes) {
  Reply preflight = send(port, http::verb::options, "/api/notes", "", std::nullopt, "http://127.0.0.1:3000");
  EXPECT_EQ(preflight.status, 204u);
  EXPECT_EQ(preflight.raw[http::field::access_control_allow_origin], "http://127.0.0.1:3000");
  EXPECT_NE(preflight.raw[http::field::access_control_allow_headers].find("Authorization"), std::string::npos);
  Reply allowed = send(port, http::verb::get, "/api/fs/roots", "", kToken, "http://127.0.0.1:3000");
  EXPECT_EQ(allowed.status, 200u);
  EXPECT_EQ(allowed.raw[http::field::access_control_allow_origin], "http://127.0.0.1:3000");
  Reply foreign = send(port, http::verb::get, "/api/fs/roots", "", kToken, "https://evil.example");
  EXPECT_EQ(foreign.status, 403u);
  EXPECT_TRUE(foreign.raw[http::field::access_control_allow_origin].empty());
  EXPECT_EQ(send(port, http::verb::options, "/api/notes", "", std::nullopt, "https://evil.example").status, 403u);
}

// The status that /api/watch answers a WebSocket handshake with (101 when it accepts).
unsigned handshake_status(std::uint16_t port, const std::string& query) {
  net::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  http::request<http::empty_body> req{http::verb::get, "/api/watch?" + query, 11};
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::upgrade, "websocket");
  req.set(http::field::connection, "Upgrade");
  req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  req.set(http::field::sec_websocket_version, "13");
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response_parser<http::empty_body> res;
  res.skip(true);
  http::read_header(stream, buffer, res);
  return res.get().result_int();
}

void open_watch(websocket::stream<beast::tcp_stream>& ws, std::uint16_t port, const std::string& query) {
  ws.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  ws.handshake("127.0.0.1", "/api/watch?" + query);
}

TEST_F(BridgeServer, WatchSendsAMessageForAnOutsideWrite) {
  net::io_context ioc;
  EXPECT_EQ(handshake_status(port, "root=" + encode(root) + "&token=nope"), 401u);
  EXPECT_EQ(handshake_status(port, "root=" + encode(root)), 401u);
  EXPECT_EQ(handshake_status(port, "root=" + encode(other) + "&token=" + kToken), 403u);
  EXPECT_EQ(handshake_status(port, "token=" + std::string(kToken)), 400u);
  websocket::stream<beast::tcp_stream> ws(ioc), second(ioc);
  open_watch(ws, port, "root=" + encode(root) + "&token=" + kToken);
  open_watch(second, port, "root=" + encode(root) + "&token=" + kToken);

  auto started = std::chrono::steady_clock::now();
  std::thread writer([&] {
    std::this_thread::sleep_for(50ms);
    write_file(root + "/From outside.md", "hello");
  });
  for (auto* socket : {&ws, &second}) {
    beast::get_lowest_layer(*socket).expires_after(5s);
    beast::flat_buffer buffer;
    socket->read(buffer);
    EXPECT_EQ(json::parse(beast::buffers_to_string(buffer.data())), (json{{"root", root}}));
  }
  writer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);

  // The root's watcher outlives the first socket and stops with the last.
  ws.close(websocket::close_code::normal);
  write_file(root + "/Again.md", "x");
  beast::get_lowest_layer(second).expires_after(5s);
  beast::flat_buffer buffer;
  second.read(buffer);
  EXPECT_EQ(json::parse(beast::buffers_to_string(buffer.data()))["root"], root);
  second.close(websocket::close_code::normal);
}

TEST(BridgeProgram, WritesAPrivateTokenFileAndNeverPrintsTheToken) {
  TempDir tmp;
  const std::string folder = tmp.path() + "/notes", token_file = tmp.path() + "/state/token",
                    out_file = tmp.path() + "/out.txt";
  std::filesystem::create_directories(folder);
  pid_t pid;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> args = {ORVANE_BRIDGE_EXE, "--port", "0", "--token-file", token_file, folder};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = {"HOME=" + tmp.path(), "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  ASSERT_EQ(posix_spawn(&pid, ORVANE_BRIDGE_EXE, &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  std::smatch match;
  std::string out;
  const std::regex listening("listening on http://127\\.0\\.0\\.1:(\\d+)");
  for (int i = 0; i < 100 && !std::regex_search(out, match, listening); ++i) {
    std::this_thread::sleep_for(50ms);
    out = read_file(out_file);
  }
  ASSERT_TRUE(std::regex_search(out, match, listening)) << out;
  const auto port = static_cast<std::uint16_t>(std::stoi(match[1]));

  struct stat st;
  ASSERT_EQ(::stat(token_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string token = read_file(token_file);
  while (!token.empty() && token.back() == '\n') token.pop_back();
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(send(port, http::verb::get, "/api/fs/roots", "", token).status, 200u);
  EXPECT_EQ(send(port, http::verb::get, "/api/fs/roots", "", std::nullopt).status, 401u);

  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  out = read_file(out_file);
  EXPECT_EQ(out.find(token), std::string::npos);
  EXPECT_NE(out.find(token_file), std::string::npos);
}

}  // namespace
}  // namespace orvane::bridge
