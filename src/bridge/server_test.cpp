// The bridge served for real on loopback, spoken to over HTTP and WebSocket.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <future>
#include <random>
#include <thread>

#include "bridge/server.hpp"
#include "bridge/test_client.hpp"
#include "testing/fake_web.hpp"
#include "testing/files.hpp"
#include "testing/temp_dir.hpp"
#include "testing/test_certificate.hpp"
#include "workspace/listing.hpp"

namespace orvane::bridge {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using nlohmann::json;
using namespace test_client;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
using namespace std::chrono_literals;

// Dumps compactly with non-ASCII text left as it is. The `replace` handler turns bytes that are
// not valid UTF-8 into U+FFFD, where the library's default handler would throw.
std::string text_of(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Gives each test a temporary folder of its own, holding two siblings: `root`, which the running
// server is granted, and `other`, which it is not. Tests that need other settings start a second
// server from a changed copy of options() and run it beside this one.
class BridgeServer : public ::testing::Test {
 protected:
  // The folders come before the server because its constructor throws for a root that is not an
  // existing folder. The port can be read only afterwards, since the system picks it when the
  // server binds.
  BridgeServer() {
    root = tmp.path() + "/notes";
    other = tmp.path() + "/other";
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(other);
    server = serve(options());
    port = server->port();
  }
  // Stops the server while the members are still whole: its threads are joined before the
  // temporary folder goes.
  ~BridgeServer() override { server->stop(); }

  // Port 0 lets several servers run at once, the fixture's and a test's own, without competing for
  // a fixed port.
  Options options() const {
    Options o;
    o.port = 0;
    o.roots = {root};
    o.token = kToken;
    o.origins = {"http://127.0.0.1:3000"};
    return o;
  }
  // The caller owns the server. Binding happens in the constructor and start() returns at once, so
  // port() can be used as soon as this returns.
  static std::unique_ptr<Server> serve(Options o) {
    auto started = std::make_unique<Server>(std::move(o));
    started->start();
    return started;
  }

  // The header of a request to `port` as a client would write it, ending in the empty line.
  static std::string header(const std::string& line, const std::string& fields = "", bool token = true) {
    // Each field passed in `fields` must end in its own CRLF, because the last "\r\n" added here
    // forms the empty line that closes the header. With `token` false the Authorization line is
    // left out altogether, which is how a request without a token is made.
    return line + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           (token ? "Authorization: Bearer " + std::string(kToken) + "\r\n" : "") + fields + "\r\n";
  }

  // The root already follows the "?", so `query` is either empty or starts with "&", as in
  // "&relPath=Ideas.md". Values in it must be encoded by the caller.
  Reply get(const std::string& path, const std::string& query) {
    return send(port, http::verb::get, path + "?root=" + encode(root) + query);
  }
  // Takes the fields by value, so adding the root leaves the caller's object alone. The root
  // travels inside the JSON here, where get() puts it in the query.
  Reply body(http::verb method, const std::string& path, json fields) {
    fields["root"] = root;
    return send(port, method, path, fields.dump());
  }

  // Declared first and so destroyed last: the folder outlives the server that works in it.
  TempDir tmp;
  // Paths as the test wrote them, not resolved. Where the server answers with a canonical path,
  // the test must resolve its own before comparing.
  std::string root, other;
  std::unique_ptr<Server> server;
  std::uint16_t port = 0;
};

// Covers no token, a wrong one, and the right one with a character added, so a comparison of the
// prefix alone would fail here. The last refusal names a granted root, which must make no
// difference.
TEST_F(BridgeServer, ChecksTheTokenOnEveryRequest) {
  const std::string roots = "/api/fs/roots";
  EXPECT_EQ(send(port, http::verb::get, roots, "", std::nullopt).status, 401u);
  EXPECT_EQ(send(port, http::verb::get, roots, "", "wrong").status, 401u);
  EXPECT_EQ(send(port, http::verb::get, roots, "", std::string(kToken) + "x").status, 401u);
  EXPECT_EQ(send(port, http::verb::get, "/api/notes?root=" + encode(root), "", std::nullopt).status, 401u);
  Reply ok = send(port, http::verb::get, roots);
  ASSERT_EQ(ok.status, 200u) << ok.body;
  // The temporary folder may itself lie behind a symbolic link, so the expected path is resolved
  // as the server resolves its roots.
  std::string canonical = std::filesystem::canonical(root).string();
  EXPECT_EQ(ok.json_body(), (json{{"roots", {{{"name", "notes"}, {"path", canonical}}}}}));
}

// `other` exists and can be read, so its refusal can come from nothing but the missing grant.
TEST_F(BridgeServer, ServesOnlyTheGrantedRoots) {
  write_file(other + "/secret.md", "x");
  Reply refused = send(port, http::verb::get, "/api/notes?root=" + encode(other));
  EXPECT_EQ(refused.status, 403u);
  EXPECT_EQ(refused.body, "root not granted: " + other);
  // Resolves to the parent of the granted folder: holding a folder gives no right to what contains
  // it.
  EXPECT_EQ(send(port, http::verb::get, "/api/notes?root=" + encode(root + "/..")).status, 403u);
  // A folder that does not exist is answered like one that is not granted, so the status does not
  // tell the two apart.
  EXPECT_EQ(send(port, http::verb::get, "/api/notes?root=%2Fnowhere").status, 403u);
  // The same folder written another way is the granted root.
  EXPECT_EQ(send(port, http::verb::get, "/api/notes?root=" + encode(root + "/")).status, 200u);
  // The link lies outside the root but leads to it. Answering 200 requires comparing the folders
  // after links are resolved, not the text of the paths.
  std::filesystem::create_directory_symlink(root, tmp.path() + "/link");
  EXPECT_EQ(send(port, http::verb::get, "/api/notes?root=" + encode(tmp.path() + "/link")).status, 200u);
}

TEST_F(BridgeServer, RefusesPathsThatLeaveTheRootAndChangesNothing) {
  // Two of the paths below would end here: from `notes`, "../escaped.md" goes up once, and
  // "a/../../escaped.md" enters `a` and goes up twice.
  const std::string outside = tmp.path() + "/escaped.md";
  const std::pair<const char*, const char*> cases[] = {
      {"../escaped.md", "invalid path: parent-dir traversal not allowed"},
      {"a/../../escaped.md", "invalid path: parent-dir traversal not allowed"},
      {"/tmp/escaped.md", "invalid path: must be relative"},
  };
  for (const auto& [rel, message] : cases) {
    // Writing and reading are tried with the same path, so that neither route can skip the path
    // check the other makes.
    Reply r = body(http::verb::put, "/api/note", {{"relPath", rel}, {"markdown", "x"}, {"sidecar", "{}"}});
    EXPECT_EQ(r.status, 400u) << rel;
    EXPECT_EQ(r.body, message);
    EXPECT_EQ(get("/api/note", "&relPath=" + encode(rel)).status, 400u);
  }
  // The status alone would not show that nothing was written before the refusal.
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_FALSE(std::filesystem::exists("/tmp/escaped.md"));
}

TEST_F(BridgeServer, ListingsStreamTheTextOfTheDesktopAnswers) {
  // Enough notes for many chunks, a large one among them, and text the JSON escapes.
  for (int i = 0; i < 4000; ++i)
    write_file(root + "/d" + std::to_string(i % 7) + "/n" + std::to_string(i) + ".md", "x");
  write_file(root + "/big.md", std::string(600 * 1024, 'b') + "\"\t\x01");
  // Gives /api/files something to list, since notes are left out of that listing.
  write_file(root + "/img.png", "p");
  const std::string canonical = std::filesystem::canonical(root).string();
  // The expected texts are made in this process with the workspace listing functions and compared
  // byte for byte, so a difference in order, in escaping or at the joint of two chunks fails the
  // test. The root is canonical and links are followed only inside it, as the bridge does.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/api/notes",
       text_of(workspace::notes_json(workspace::list_notes(canonical, false, workspace::Links::StayInside), false))},
      {"/api/scan",
       text_of(workspace::notes_json(workspace::list_notes(canonical, true, workspace::Links::StayInside), true))},
      {"/api/files", text_of(workspace::files_json(workspace::list_files(canonical, workspace::Links::StayInside)))},
      {"/api/folders",
       text_of(workspace::folders_json(workspace::list_folders(canonical, workspace::Links::StayInside)))},
  };
  for (const auto& [path, expected] : cases) {
    Reply r = get(path, "");
    EXPECT_EQ(r.status, 200u) << path;
    EXPECT_TRUE(r.raw.chunked()) << path;
    EXPECT_EQ(r.raw[http::field::content_type], "application/json");
    EXPECT_EQ(r.body, expected) << path;
    // HTTP/1.0 knows no chunks: the same text, whole.
    RawReply old =
        send_raw(port, "GET " + path + "?root=" + encode(root) +
                           " HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + std::string(kToken) + "\r\n\r\n");
    // Matching from the empty line to the very end proves that the body is exactly the expected
    // text, with no chunk sizes mixed into it.
    EXPECT_TRUE(old.text.ends_with("\r\n\r\n" + expected)) << path;
  }
  // One kept-alive connection takes the streamed answers in turn, each whole.
  net::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  // Shared by all the reads on this connection: a read may take in bytes beyond the answer it
  // parses, and a new buffer for each answer would lose them.
  beast::flat_buffer buffer;
  // Two rounds over four routes make eight answers in a row. A chunked answer without a proper
  // end, or with bytes left over, would spoil the one after it.
  for (int round = 0; round < 2; ++round) {
    for (const auto& [path, expected] : cases) {
      http::request<http::empty_body> req{http::verb::get, path + "?root=" + encode(root), 11};
      req.set(http::field::host, "127.0.0.1");
      req.set(http::field::authorization, "Bearer " + std::string(kToken));
      req.keep_alive(true);
      http::write(stream, req);
      // A new message for each answer, so nothing of the previous header or body remains in it.
      http::response<http::string_body> res;
      http::read(stream, buffer, res);
      EXPECT_EQ(res.result_int(), 200u) << path;
      EXPECT_EQ(res.body(), expected) << path << " on one connection, round " << round;
    }
  }
}

// Follows one note, one file and one folder from creation to deletion. The steps depend on each
// other: the listings are compared with exact counts, so an item added or left behind earlier
// would change the later checks.
TEST_F(BridgeServer, ServesNotesFilesAndFoldersInTheDesktopShapes) {
  json note = {{"relPath", "Ideas.md"}, {"markdown", "# Ideas\n"}, {"sidecar", "{\"v\":1}"}};
  Reply created = body(http::verb::post, "/api/note", note);
  EXPECT_EQ(created.status, 204u) << created.body;
  EXPECT_TRUE(created.body.empty());
  // POST only creates, so the second one is a conflict and the note keeps its content. Replacing
  // it is left to PUT, below.
  Reply again = body(http::verb::post, "/api/note", note);
  EXPECT_EQ(again.status, 409u);
  EXPECT_EQ(again.body, "note already exists: Ideas.md");

  EXPECT_EQ(get("/api/note", "&relPath=Ideas.md").json_body(),
            (json{{"markdown", "# Ideas\n"}, {"sidecar", "{\"v\":1}"}}));
  EXPECT_EQ(
      body(http::verb::put, "/api/note", {{"relPath", "Ideas.md"}, {"markdown", "# More\n"}, {"sidecar", "{}"}}).status,
      204u);
  json listed = get("/api/notes", "").json_body();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["relPath"], "Ideas.md");
  EXPECT_EQ(get("/api/scan", "").json_body()[0]["text"], "# More\n");
  // The match is in the note's text, which is "# More" while the path is still Ideas.md, and it
  // ignores case: "MORE" finds it and "less" does not.
  EXPECT_EQ(body(http::verb::post, "/api/scan/naming", {{"names", {"MORE"}}}).json_body()[0]["relPath"], "Ideas.md");
  EXPECT_EQ(body(http::verb::post, "/api/scan/naming", {{"names", {"less"}}}).json_body(), json::array());

  EXPECT_EQ(body(http::verb::post, "/api/note/rename", {{"from", "Ideas.md"}, {"to", "Plans.md"}}).status, 204u);
  EXPECT_EQ(read_file(root + "/Plans.md"), "# More\n");
  // The old name must be gone after the rename, which a copy would not achieve.
  EXPECT_EQ(get("/api/note", "&relPath=Ideas.md").status, 404u);
  EXPECT_EQ(send(port, http::verb::delete_, "/api/note?root=" + encode(root) + "&relPath=Plans.md").status, 204u);
  EXPECT_FALSE(std::filesystem::exists(root + "/Plans.md"));

  // "AAEC" is Base64 for three bytes, the size expected in the listing below. The folder `img`
  // does not exist yet, so the write has to create it.
  EXPECT_EQ(body(http::verb::put, "/api/file", {{"relPath", "img/a.bin"}, {"base64", "AAEC"}}).status, 204u);
  EXPECT_EQ(get("/api/file", "&relPath=img%2Fa.bin").json_body(), (json{{"base64", "AAEC"}}));
  // A single character is not valid Base64. The content must be decoded before the file is opened,
  // or an empty b.bin would remain.
  EXPECT_EQ(body(http::verb::put, "/api/file", {{"relPath", "b.bin"}, {"base64", "A"}}).status, 400u);
  EXPECT_FALSE(std::filesystem::exists(root + "/b.bin"));
  json files = get("/api/files", "").json_body();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]["relPath"], "img/a.bin");
  EXPECT_EQ(files[0]["size"], 3);

  // Makes both levels at once, since `Projects` does not exist before.
  EXPECT_EQ(body(http::verb::post, "/api/folder", {{"relPath", "Projects/2027"}}).status, 204u);
  EXPECT_EQ(body(http::verb::post, "/api/folder/rename", {{"from", "Projects"}, {"to", "Work"}}).status, 204u);
  json folders = get("/api/folders", "").json_body();
  // The subfolder must have moved along with its renamed parent.
  EXPECT_NE(std::find(folders.begin(), folders.end(), "Work/2027"), folders.end()) << folders.dump();
  // `Work` still holds `2027`, so this deletion has to take the contents too.
  EXPECT_EQ(send(port, http::verb::delete_, "/api/folder?root=" + encode(root) + "&relPath=Work").status, 204u);
  EXPECT_FALSE(std::filesystem::exists(root + "/Work"));
  EXPECT_EQ(send(port, http::verb::delete_, "/api/file?root=" + encode(root) + "&relPath=img%2Fa.bin").status, 204u);
}

// Tells four mistakes apart: a body that is not JSON and a missing field are 400, a known path
// with a method it does not take is 405, and an unknown path is 404.
TEST_F(BridgeServer, AnswersMalformedRequestsClearly) {
  EXPECT_EQ(send(port, http::verb::post, "/api/note", "{not json").status, 400u);
  Reply missing = send(port, http::verb::get, "/api/note?root=" + encode(root));
  EXPECT_EQ(missing.status, 400u);
  EXPECT_EQ(missing.body, "missing field `relPath`");
  EXPECT_EQ(send(port, http::verb::patch, "/api/note").status, 405u);
  EXPECT_EQ(send(port, http::verb::get, "/api/unknown").status, 404u);
}

TEST_F(BridgeServer, AllowsOnlyTheOriginsItServes) {
  // Sent without a token because browsers do not put the Authorization header on a preflight. The
  // answer must name that header as allowed, or the browser would never send the real request.
  Reply preflight = send(port, http::verb::options, "/api/notes", "", std::nullopt, "http://127.0.0.1:3000");
  EXPECT_EQ(preflight.status, 204u);
  EXPECT_EQ(preflight.raw[http::field::access_control_allow_origin], "http://127.0.0.1:3000");
  EXPECT_NE(preflight.raw[http::field::access_control_allow_headers].find("Authorization"), std::string::npos);
  Reply allowed = send(port, http::verb::get, "/api/fs/roots", "", kToken, "http://127.0.0.1:3000");
  EXPECT_EQ(allowed.status, 200u);
  EXPECT_EQ(allowed.raw[http::field::access_control_allow_origin], "http://127.0.0.1:3000");
  // The token is right and the request is refused for its origin alone.
  Reply foreign = send(port, http::verb::get, "/api/fs/roots", "", kToken, "https://evil.example");
  EXPECT_EQ(foreign.status, 403u);
  // Without this field the browser keeps the answer from the page that asked.
  EXPECT_TRUE(foreign.raw[http::field::access_control_allow_origin].empty());
  EXPECT_EQ(send(port, http::verb::options, "/api/notes", "", std::nullopt, "https://evil.example").status, 403u);
}

TEST_F(BridgeServer, LinkPreviewsComeOnlyFromPublicPagesUnlessLoopbackIsAllowedForTests) {
  testing_support::FakeWeb web;
  // The image address is relative, so the preview has to resolve it against the page's own
  // address.
  web.serve_html("/p", R"(<title>Fake page</title><meta property="og:image" content="/i.png">)");
  const std::string target = "/api/unfurl?url=" + encode(web.url("/p"));
  const std::string origin = "http://127.0.0.1:3000";

  Reply refused = send(port, http::verb::get, target, "", kToken, origin);
  // The refusal still carries the allowed origin, so the front end can read why it was refused.
  EXPECT_EQ(refused.status, 403u);
  EXPECT_NE(refused.body.find("not public"), std::string::npos) << refused.body;
  EXPECT_EQ(refused.raw[http::field::access_control_allow_origin], origin);
  // The address is judged before anything is fetched: the page was never asked.
  EXPECT_TRUE(web.requests().empty());

  // The same token and origins with one setting changed, so the different outcome comes from that
  // setting.
  Options o = options();
  o.unfurl_allow_loopback = true;
  auto allowing = serve(o);
  Reply answered = send(allowing->port(), http::verb::get, target, "", kToken, origin);
  ASSERT_EQ(answered.status, 200u) << answered.body;
  EXPECT_EQ(answered.raw[http::field::content_type], "application/json");
  EXPECT_EQ(answered.json_body(), (json{{"url", web.url("/p")}, {"title", "Fake page"}, {"image", web.url("/i.png")}}));
  // The bridge's own rules come first: token, origin, method, the address itself.
  EXPECT_EQ(send(allowing->port(), http::verb::get, target, "", std::nullopt).status, 401u);
  EXPECT_EQ(send(allowing->port(), http::verb::get, target, "", kToken, "https://evil.example").status, 403u);
  EXPECT_EQ(send(allowing->port(), http::verb::post, target, "{}").status, 405u);
  EXPECT_EQ(send(allowing->port(), http::verb::get, "/api/unfurl?url=").status, 400u);
  EXPECT_EQ(send(allowing->port(), http::verb::get, "/api/unfurl?url=" + encode("file:///etc/passwd")).status, 400u);
  // One request in all: the refused calls never reached the page, and the preview gives the
  // image's address without fetching it.
  EXPECT_EQ(web.requests().size(), 1u);
  allowing->stop();
}

// Two fake sites stand behind one bridge: `pages` over plain HTTP for the page text and `relay`
// over TLS for the AI relay. Each route is tried once with success, then refusals follow, and the
// request counts show that these never reached either site.
TEST_F(BridgeServer, FetchesPageTextAndRelaysToTheModelThroughTheSameCommands) {
  testing_support::FakeWeb pages;
  pages.serve("/p", {200, {{"Content-Type", "text/plain"}}, "page text", {}});
  const testing_support::TempDir certs;
  // The certificate names the host the relay is called by, since checking it against another name
  // would fail.
  const auto certificate = testing_support::make_test_certificate(certs.path(), {"api.relay.test"});
  testing_support::FakeWeb relay(testing_support::FakeWeb::Tls{certificate.certificate_file, certificate.key_file});
  // The upstream answers with an error, so the test can show that its status is passed on as data
  // inside an answer of 200.
  relay.serve("/v1/chat", {429, {{"Content-Type", "application/json"}}, R"({"error":"busy"})", {}});
  Options o = options();
  o.unfurl_allow_loopback = true;
  o.web.relay_suffix = ".relay.test";
  o.web.test_hosts = {{"pages.test", "127.0.0.1"}, {"api.relay.test", "127.0.0.1"}, {"inner.test", "10.0.0.5"}};
  o.web.test_ca_file = certificate.certificate_file;
  auto bridge = serve(o);
  const std::uint16_t at = bridge->port();
  const std::string origin = "http://127.0.0.1:3000";
  const std::string page = pages.url("pages.test", "/p");
  const std::string fetch = "/api/fetch-text?url=" + encode(page);

  Reply text = send(at, http::verb::get, fetch, "", kToken, origin);
  ASSERT_EQ(text.status, 200u) << text.body;
  EXPECT_EQ(text.raw[http::field::access_control_allow_origin], origin);
  EXPECT_EQ(text.json_body(),
            (json{{"status", 200}, {"contentType", "text/plain"}, {"body", "page text"}, {"finalUrl", page}}));

  // The headers in this object are meant for the relay's target. The bridge's own token goes in
  // the header of the request that carries the object.
  const json asked = {{"url", relay.url("api.relay.test", "/v1/chat")},
                      {"headers", {{"Authorization", "Bearer k"}, {"Content-Type", "application/json"}}},
                      {"body", R"({"model":"m"})"}};
  Reply relayed = send(at, http::verb::post, "/api/ai/post-json", asked.dump(), kToken, origin);
  ASSERT_EQ(relayed.status, 200u) << relayed.body;
  EXPECT_EQ(relayed.json_body(), (json{{"status", 429}, {"body", R"({"error":"busy"})"}}));
  ASSERT_EQ(relay.requests().size(), 1u);
  EXPECT_EQ(relay.requests()[0].body, R"({"model":"m"})");
  // The target receives the key from the JSON and not the bridge's token, although both use the
  // same field name.
  EXPECT_EQ(relay.requests()[0].headers.at("authorization"), "Bearer k");

  // A refusal of the command is an answer carrying its message.
  struct Row {
    http::verb method;
    std::string target;
    std::string body;
    // 200 where the command ran and refused, 400 or 405 where the bridge found fault with the
    // request itself. Either way the body is an object with the one key `error`.
    unsigned status;
    std::string error;
  };
  // The third row turns the relay's address from https into http by replacing its first five
  // characters with "http", so only the scheme is at fault. The last row has a number where a
  // header value must be a string.
  for (const Row& r : {
           Row{http::verb::get, "/api/fetch-text?url=" + encode(pages.url("inner.test", "/p")), "", 200,
               "refusing to fetch a private/local address"},
           Row{http::verb::get, "/api/fetch-text?url=" + encode("http://192.168.1.1/"), "", 200,
               "refusing to fetch a private/local address"},
           Row{http::verb::post, "/api/ai/post-json", json{{"url", relay.url("api.relay.test", "/v1/chat").replace(0, 5, "http")}}.dump(), 200,
               "the AI relay requires https"},
           Row{http::verb::get, "/api/fetch-text?url=", "", 400, "missing field `url`"},
           Row{http::verb::post, "/api/fetch-text?url=" + encode(page), "", 405,
               "method not allowed: POST /api/fetch-text"},
           Row{http::verb::post, "/api/ai/post-json", R"({"url":"https://a.relay.test/","headers":{"A":1}})", 400,
               "field `headers` must be an object of strings"},
       }) {
    Reply reply = send(at, r.method, r.target, r.body);
    EXPECT_EQ(reply.status, r.status) << r.target;
    EXPECT_EQ(reply.json_body(), (json{{"error", r.error}})) << r.target;
  }
  // The bridge's own checks come first: token and origin.
  EXPECT_EQ(send(at, http::verb::get, fetch, "", std::nullopt).status, 401u);
  EXPECT_EQ(send(at, http::verb::get, fetch, "", "wrong-token-wrong-token").status, 401u);
  EXPECT_EQ(send(at, http::verb::get, fetch, "", kToken, "https://evil.example").status, 403u);
  EXPECT_EQ(send(at, http::verb::post, "/api/ai/post-json", asked.dump(), std::nullopt).status, 401u);
  EXPECT_EQ(send(at, http::verb::post, "/api/ai/post-json", asked.dump(), kToken, "https://evil.example").status, 403u);
  // Both counts are still one after all the refusals: none of them was sent on.
  EXPECT_EQ(pages.requests().size(), 1u);
  EXPECT_EQ(relay.requests().size(), 1u);
  bridge->stop();

  // Without the test setting, this computer's pages are refused.
  Reply plain = send(port, http::verb::get, "/api/fetch-text?url=" + encode(pages.url("/p")));
  EXPECT_EQ(plain.json_body(), (json{{"error", "refusing to fetch a private/local address"}}));
  EXPECT_EQ(pages.requests().size(), 1u);
}

// Waits until `web` has been asked `count` times; false when that takes longer than 5 s.
bool asked(const testing_support::FakeWeb& web, std::size_t count) {
  // Counted on the steady clock, so a change of the system time neither shortens nor lengthens the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // Stops at `count` or more. A test that must rule out extra requests compares the exact number
  // itself afterwards.
  while (web.requests().size() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// The page is held back for `delay` before it is answered, which keeps the fetch, and with it a
// turn for its host, busy for that long.
testing_support::FakeWeb::Page slow_page(std::chrono::milliseconds delay) {
  return {200, {{"Content-Type", "text/html"}}, "<title>Slow</title>", delay};
}

TEST_F(BridgeServer, ServesTheUsageMetersBehindItsToken) {
  testing_support::FakeWeb usage;
  usage.serve("/api/oauth/usage",
              {200, {{"Content-Type", "application/json"}}, R"({"five_hour":{"utilization":40}})", {}});
  testing_support::write_file(tmp.path() + "/credentials.json", R"({"claudeAiOauth":{"accessToken":"tok"}})");
  ::unsetenv("USER");  // no keyring item for an account: the file is looked at first
  Options o = options();
  // Sends the usage request to the fake site instead of the public service.
  o.usage.claude_usage_base = usage.url("");
  o.usage.claude_credentials_file = tmp.path() + "/credentials.json";
  // A fixed clock makes the record's `fetchedAt` predictable: 1000.
  o.usage.now_ms = [] { return std::uint64_t{1000}; };
  auto bridge = serve(o);

  // A wrong token is refused before the credentials are used, as the empty request list shows.
  EXPECT_EQ(send(bridge->port(), http::verb::get, "/api/claude/usage", "", "wrong").status, 401u);
  EXPECT_TRUE(usage.requests().empty());
  Reply claude = send(bridge->port(), http::verb::get, "/api/claude/usage");
  ASSERT_EQ(claude.status, 200u) << claude.body;
  const json record = claude.json_body();
  EXPECT_EQ(record["status"], "ok");
  // The service's `five_hour` comes back as `fiveHour`: the answer is a record built by the bridge
  // and not the service's text passed through.
  EXPECT_EQ(record["usage"]["fiveHour"]["utilization"], 40.0);
  EXPECT_EQ(record["fetchedAt"], 1000);
  ASSERT_EQ(usage.requests().size(), 1u);
  // "tok" is the access token from the credentials file, and the bridge's own token stays out of
  // the upstream request.
  EXPECT_EQ(usage.requests()[0].headers["authorization"], "Bearer tok");
  EXPECT_EQ(send(bridge->port(), http::verb::post, "/api/codex/usage", "{}").status, 405u);
}

TEST_F(BridgeServer, SlowPagesHoldOnlyTheirOwnHostsPreviews) {
  using testing_support::FakeWeb;
  // Held by pointer, so the running servers stay where they are when the vector grows.
  std::vector<std::unique_ptr<FakeWeb>> slow;
  for (int i = 0; i < 4; ++i) {
    slow.push_back(std::make_unique<FakeWeb>());
    slow.back()->serve("/p", slow_page(3s));
  }
  FakeWeb fast;
  fast.serve_html("/p", "<title>Fast</title>");
  Options o = options();
  o.unfurl_allow_loopback = true;
  auto bridge = serve(o);
  // Takes the port and the address by value because the calls run on threads of their own.
  auto ask = [port = bridge->port()](std::string url) {
    return send(port, http::verb::get, "/api/unfurl?url=" + encode(url));
  };
  // Four slow hosts, and two more pages of the first: at most two of one host are fetched at once.
  std::vector<std::future<Reply>> pending;
  for (const auto& web : slow) pending.push_back(std::async(std::launch::async, ask, web->url("/p")));
  // These have the same host and port as the first slow site, so together with its "/p" three
  // previews compete for its two turns.
  for (const char* page : {"/p?2", "/p?3"}) pending.push_back(std::async(std::launch::async, ask, slow[0]->url(page)));
  // Waits until the slow fetches are really under way: two at the first site and one at each of
  // the others, five of the sixteen threads. Timing the fast page earlier could pass without any
  // competition.
  for (const auto& web : slow) ASSERT_TRUE(asked(*web, web == slow[0] ? 2 : 1));

  const auto start = std::chrono::steady_clock::now();
  Reply answered = ask(fast.url("/p"));
  // The slow pages take 3 s, so an answer within 2 s cannot have waited for one of them to finish.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  ASSERT_EQ(answered.status, 200u) << answered.body;
  EXPECT_EQ(answered.json_body()["title"], "Fast");
  EXPECT_EQ(slow[0]->requests().size(), 2u);  // the third still waits for its turn

  // The third preview of the first site starts when a turn is free, after about 3 s, and ends
  // after about 6 s, well inside the default limit of 20 s.
  for (auto& reply : pending) EXPECT_EQ(reply.get().status, 200u);
  EXPECT_EQ(slow[0]->requests().size(), 3u);
  bridge->stop();
}

// With a limit of 1 s against pages that take 3 s, no preview can succeed. What counts is when
// each one is answered and with which status.
TEST_F(BridgeServer, ALinkPreviewsTimeCountsFromItsArrivalAndAFullQueueAnswersAtOnce) {
  testing_support::FakeWeb slow;
  slow.serve("/p", slow_page(3s));
  Options o = options();
  o.unfurl_allow_loopback = true;
  o.unfurl_timeout = 1s;
  // Two previews in progress, the most for one host, and one waiting make three, so a fourth finds
  // the queue full.
  o.unfurl_queue = 3;
  auto bridge = serve(o);
  auto ask = [port = bridge->port()](std::string url) {
    return send(port, http::verb::get, "/api/unfurl?url=" + encode(url));
  };
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::future<Reply>> pending;
  for (const char* page : {"/p?1", "/p?2"}) pending.push_back(std::async(std::launch::async, ask, slow.url(page)));
  // Both turns are taken before the third preview is sent, so it is certain which one has to wait.
  ASSERT_TRUE(asked(slow, 2));
  pending.push_back(std::async(std::launch::async, ask, slow.url("/p?3")));
  std::this_thread::sleep_for(200ms);  // in the queue by now, waiting for its host's turn

  // Two fetched and one waiting fill the queue: the next is refused without waiting.
  const auto refused_at = std::chrono::steady_clock::now();
  Reply refused = ask(slow.url("/p?4"));
  // Well below the 1 s limit, so the refusal cannot be a timeout in disguise.
  EXPECT_LT(std::chrono::steady_clock::now() - refused_at, 500ms);
  EXPECT_EQ(refused.status, 503u);
  EXPECT_EQ(refused.body, "too many link previews at once");

  // The one that waited is answered when its own second is up, not a second after its turn came.
  for (auto& reply : pending) {
    Reply r = reply.get();
    // 504 tells a preview whose time ran out from one refused for lack of room, which is 503.
    EXPECT_EQ(r.status, 504u) << r.body;
  }
  // If the third preview's second began with its turn, it would start when the first two ran out
  // at about 1 s and end at about 2 s. Counted from its arrival, it ends shortly after 1 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  bridge->stop();
}

// The status that /api/watch answers a WebSocket handshake with (101 when it accepts).
unsigned handshake_status(std::uint16_t port, const std::string& query) {
  net::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  // The handshake is written by hand as an ordinary GET, so that the status of a refusal can be
  // read like that of a success. The token goes in the query because a browser's WebSocket cannot
  // set an Authorization header.
  http::request<http::empty_body> req{http::verb::get, "/api/watch?" + query, 11};
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::upgrade, "websocket");
  req.set(http::field::connection, "Upgrade");
  req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  req.set(http::field::sec_websocket_version, "13");
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response_parser<http::empty_body> res;
  // Tells the parser to expect no body, so the header alone completes the read, whatever text a
  // refusal carries.
  res.skip(true);
  http::read_header(stream, buffer, res);
  return res.get().result_int();
}

// For handshakes expected to succeed: a refusal or a failed connection throws and ends the test.
void open_watch(websocket::stream<beast::tcp_stream>& ws, std::uint16_t port, const std::string& query) {
  ws.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  ws.handshake("127.0.0.1", "/api/watch?" + query);
}

TEST_F(BridgeServer, WatchSendsAMessageForAnOutsideWrite) {
  net::io_context ioc;
  // A wrong or missing token is 401, a folder not granted is 403 and a missing root is 400.
  EXPECT_EQ(handshake_status(port, "root=" + encode(root) + "&token=nope"), 401u);
  EXPECT_EQ(handshake_status(port, "root=" + encode(root)), 401u);
  EXPECT_EQ(handshake_status(port, "root=" + encode(other) + "&token=" + kToken), 403u);
  EXPECT_EQ(handshake_status(port, "token=" + std::string(kToken)), 400u);
  websocket::stream<beast::tcp_stream> ws(ioc), second(ioc);
  // Both sockets watch the same root before anything is written, so the one change must reach
  // both.
  open_watch(ws, port, "root=" + encode(root) + "&token=" + kToken);
  open_watch(second, port, "root=" + encode(root) + "&token=" + kToken);

  auto started = std::chrono::steady_clock::now();
  // Writes from another thread after a short pause, while this one is already reading.
  std::thread writer([&] {
    std::this_thread::sleep_for(50ms);
    write_file(root + "/From outside.md", "hello");
  });
  for (auto* socket : {&ws, &second}) {
    beast::get_lowest_layer(*socket).expires_after(5s);
    beast::flat_buffer buffer;
    socket->read(buffer);
    // The message names the root as the client wrote it in its query, not the canonical path, so
    // the client can match it to its own request.
    EXPECT_EQ(json::parse(beast::buffers_to_string(buffer.data())), (json{{"root", root}}));
  }
  writer.join();
  // Includes the writer's pause of 50 ms, so it leaves a little under a second for both messages
  // to arrive.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);

  // The root's watcher outlives the first socket and stops with the last.
  ws.close(websocket::close_code::normal);
  // Written after the first socket has closed: the second must still hear of it.
  write_file(root + "/Again.md", "x");
  beast::get_lowest_layer(second).expires_after(5s);
  beast::flat_buffer buffer;
  second.read(buffer);
  EXPECT_EQ(json::parse(beast::buffers_to_string(buffer.data()))["root"], root);
  second.close(websocket::close_code::normal);
}

TEST_F(BridgeServer, AnswersMalformedRequestsBeforeClosing) {
  const std::string note = "PUT /api/note";
  // Several of these requests carry no token and still expect 400, so a header that cannot be
  // parsed is answered as malformed before the token is looked at. The two with 70000 characters
  // of padding, one in the address and one in a field, exceed the size allowed for a header and
  // get 431.
  const std::pair<std::string, unsigned> cases[] = {
      {"NOT A REQUEST\r\n\r\n", 400},
      {"GET /api/notes HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n", 400},
      {header("GET /api/notes", "Content-Length: x\r\n"), 400},
      {header("GET /api/notes", "Content-Length: 1\r\nContent-Length: 2\r\n"), 400},
      {"GET /api/notes HTTP/1.1\r\nHost: 127.0.0.1\r\n", 400},  // the header never ends
      {header(note, "Transfer-Encoding: chunked\r\n") + "zz\r\n{}\r\n0\r\n\r\n", 400},
      {header("GET /" + std::string(70000, 'a')), 431},
      {header("GET /api/notes", "X-Padding: " + std::string(70000, 'b') + "\r\n"), 431},
  };
  for (const auto& [request, status] : cases) {
    RawReply reply = send_raw(port, request);
    EXPECT_EQ(reply.status(), status) << request.substr(0, 80);
    // After a malformed request there is no telling where the next one would begin, so the
    // connection cannot be kept.
    EXPECT_TRUE(reply.closed) << request.substr(0, 80);
  }
  // One more good request shows that the server is still serving after all of them.
  EXPECT_EQ(get("/api/notes", "").status, 200u);
}

TEST_F(BridgeServer, ANumberTooLargeForADoubleIsTheRequestsOwnError) {
  // The largest double is about 1.8e308, so each of these overflows, whether inside an object, in
  // an array or standing alone. The JSON library reports this with another exception type than a
  // syntax error, so catching parse errors alone would let it through.
  for (const char* body : {R"({"x":1e400})", "[1e999999]", "-1e99999"}) {
    // The body has no root or path, yet the answer speaks of the number: parsing comes before any
    // field is looked up.
    Reply r = send(port, http::verb::put, "/api/note", body);
    EXPECT_EQ(r.status, 400u) << body;
    EXPECT_EQ(r.body, "the request body holds a number out of range");
  }
  EXPECT_EQ(get("/api/notes", "").status, 200u);
}

TEST_F(BridgeServer, TakesOnlyRequestsAddressedToALoopbackName) {
  const std::string target = "GET /api/notes?root=" + encode(root);
  const std::pair<std::string, unsigned> cases[] = {
      {"localhost:" + std::to_string(port), 200},
      {"[::1]:" + std::to_string(port), 200},
      {"rebound.example:" + std::to_string(port), 403},
      {"", 403},
  };
  for (const auto& [host, status] : cases) {
    // An empty `host` leaves the field out altogether instead of sending it without a value.
    std::string request = target + " HTTP/1.1\r\n" + (host.empty() ? "" : "Host: " + host + "\r\n") +
                          "Authorization: Bearer " + kToken + "\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(send_raw(port, request).status(), status) << host;
  }
}

TEST_F(BridgeServer, ALinkOutOfTheGrantedFolderReadsAsAbsent) {
  write_file(other + "/secret.md", "secret");
  write_file(other + "/photo.png", "png");
  write_file(root + "/inside.md", "inside");
  // Links of both kinds: a folder by its absolute path here, then two single files by relative
  // paths.
  ASSERT_EQ(::symlink(other.c_str(), (root + "/out").c_str()), 0);
  ASSERT_EQ(::symlink("../other/secret.md", (root + "/leak.md").c_str()), 0);
  ASSERT_EQ(::symlink("../other/photo.png", (root + "/leak.png").c_str()), 0);
  const std::string q = "?root=" + encode(root) + "&relPath=";
  struct Case {
    http::verb method;
    std::string target;
    json fields;  // the body's, besides the root
    unsigned status;
  };
  // What lies behind such a link is treated as not there, so reads, writes and both ends of a
  // rename give 404. Deleting a note or a file that is absent counts as done and gives 204, while
  // deleting an absent folder gives 404.
  const Case cases[] = {
      {http::verb::get, "/api/note" + q + "out%2Fsecret.md", {}, 404},
      {http::verb::get, "/api/note" + q + "leak.md", {}, 404},
      {http::verb::get, "/api/file" + q + "out%2Fphoto.png", {}, 404},
      {http::verb::put, "/api/note", {{"relPath", "out/new.md"}, {"markdown", "x"}, {"sidecar", "{}"}}, 404},
      {http::verb::post, "/api/note", {{"relPath", "out/new.md"}, {"markdown", "x"}, {"sidecar", "{}"}}, 404},
      {http::verb::put, "/api/file", {{"relPath", "out/new.bin"}, {"base64", "AAEC"}}, 404},
      {http::verb::post, "/api/folder", {{"relPath", "out/made"}}, 404},
      {http::verb::delete_, "/api/note" + q + "out%2Fsecret.md", {}, 204},  // nothing there to delete
      {http::verb::delete_, "/api/file" + q + "out%2Fphoto.png", {}, 204},
      {http::verb::delete_, "/api/folder" + q + "out", {}, 404},
      {http::verb::post, "/api/note/rename", {{"from", "out/secret.md"}, {"to", "stolen.md"}}, 404},
      {http::verb::post, "/api/note/rename", {{"from", "inside.md"}, {"to", "out/planted.md"}}, 404},
      {http::verb::post, "/api/folder/rename", {{"from", "out"}, {"to", "moved"}}, 404},
  };
  for (const auto& c : cases) {
    // An empty `{}` in the table leaves `fields` null, which marks a request made by its address
    // alone. The others have no root in their address and get it from body().
    Reply r = c.fields.is_null() ? send(port, c.method, c.target) : body(c.method, c.target, c.fields);
    EXPECT_EQ(r.status, c.status) << c.target << " " << c.fields.dump() << ": " << r.body;
  }
  json scan = get("/api/scan", "").json_body();
  // One entry: neither `leak.md` nor the note behind `out` may turn up in a scan.
  ASSERT_EQ(scan.size(), 1u) << scan.dump();
  EXPECT_EQ(scan[0]["relPath"], "inside.md");
  EXPECT_EQ(get("/api/notes", "").json_body().size(), 1u);
  EXPECT_EQ(get("/api/files", "").json_body(), json::array());
  // Looks into the other folder directly. A file written through the link would appear in this
  // list, and one deleted through it would be missing.
  std::vector<std::string> outside;
  for (const auto& e : std::filesystem::directory_iterator(other)) outside.push_back(e.path().filename());
  // A directory is read in no particular order, so the names are sorted before the comparison.
  std::sort(outside.begin(), outside.end());
  EXPECT_EQ(outside, (std::vector<std::string>{"photo.png", "secret.md"}));
  EXPECT_EQ(read_file(other + "/secret.md"), "secret");
  EXPECT_EQ(read_file(root + "/inside.md"), "inside");
}

// A token holder who could write `.git/config` or a hook would have the next git route run it.
TEST_F(BridgeServer, NoFileRouteReachesAGitFolder) {
  write_file(root + "/.git/config", "[core]\n");
  write_file(root + "/.git/HEAD", "ref: refs/heads/main\n");
  // Here `.git` is a file, the form git uses for submodules. It must be protected just as the
  // folder is.
  write_file(root + "/sub/.git", "gitdir: ../.git/modules/sub\n");
  write_file(root + "/a.md", "a");
  std::filesystem::create_directories(root + "/.git/hooks");
  std::filesystem::create_directories(root + "/folder");
  // Links that stay inside the folder, into its `.git`.
  ASSERT_EQ(::symlink(".git/hooks", (root + "/hooks").c_str()), 0);
  ASSERT_EQ(::symlink(".git/config", (root + "/config.md").c_str()), 0);
  const std::string q = "?root=" + encode(root) + "&relPath=";
  struct Case {
    http::verb method;
    std::string target;
    json fields;  // the body's, besides the root
  };
  const json note = {{"markdown", "x"}, {"sidecar", "{}"}};
  // Works on a copy of the fields, so `note` stays unchanged for the next row.
  auto with = [](json fields, json more) {
    fields.update(more);
    return fields;
  };
  // Includes ".GIT", which names the same folder on a file system that ignores case. In the batch
  // read one forbidden path refuses the whole request, though `a.md` alone could be read. The
  // renames are tried with `.git` at either end.
  const Case cases[] = {
      {http::verb::put, "/api/file", {{"relPath", ".git/config"}, {"base64", "AAEC"}}},
      {http::verb::put, "/api/file", {{"relPath", ".git/hooks/pre-commit"}, {"base64", "AAEC"}}},
      {http::verb::put, "/api/file", {{"relPath", ".GIT/hooks/pre-commit"}, {"base64", "AAEC"}}},
      {http::verb::put, "/api/file", {{"relPath", "hooks/pre-commit"}, {"base64", "AAEC"}}},
      {http::verb::put, "/api/file", {{"relPath", "sub/.git"}, {"base64", "AAEC"}}},
      {http::verb::put, "/api/note", with(note, {{"relPath", ".git/hooks/post-checkout"}})},
      {http::verb::post, "/api/note", with(note, {{"relPath", "hooks/new/x.md"}})},
      {http::verb::post, "/api/notes/write", {{"notes", {with(note, {{"relPath", ".git/n.md"}})}}}},
      {http::verb::post, "/api/folder", {{"relPath", ".git/hooks/made"}}},
      {http::verb::get, "/api/file" + q + ".git%2Fconfig", {}},
      {http::verb::get, "/api/file/bytes" + q + ".git%2Fconfig", {}},
      {http::verb::get, "/api/note" + q + "config.md", {}},
      {http::verb::get, "/api/note" + q + ".git%2FHEAD", {}},
      {http::verb::post, "/api/notes/read", {{"relPaths", {"a.md", ".git/config"}}}},
      {http::verb::delete_, "/api/file" + q + ".git%2Fconfig", {}},
      {http::verb::delete_, "/api/note" + q + ".git%2FHEAD", {}},
      {http::verb::delete_, "/api/folder" + q + ".git", {}},
      {http::verb::delete_, "/api/file" + q + "sub%2F.git", {}},
      {http::verb::post, "/api/note/rename", {{"from", ".git/config"}, {"to", "stolen.md"}}},
      {http::verb::post, "/api/note/rename", {{"from", "a.md"}, {"to", ".git/hooks/pre-commit"}}},
      {http::verb::post, "/api/note/rename", {{"from", "a.md"}, {"to", "hooks/pre-commit"}}},
      {http::verb::post, "/api/folder/rename", {{"from", ".git"}, {"to", "moved"}}},
      {http::verb::post, "/api/folder/rename", {{"from", "folder"}, {"to", "sub/.git"}}},
  };
  for (const auto& c : cases) {
    Reply r = c.fields.is_null() ? send(port, c.method, c.target) : body(c.method, c.target, c.fields);
    // 403 here, where a link out of the root gives 404: the path is inside the granted folder, but
    // this part of it is refused.
    EXPECT_EQ(r.status, 403u) << c.target << " " << c.fields.dump() << ": " << r.body;
    EXPECT_NE(r.body.find("is inside a .git folder"), std::string::npos) << r.body;
  }
  // The remaining checks look at the disk: the protected files keep their text, and no file or
  // folder that was asked for has appeared.
  EXPECT_EQ(read_file(root + "/.git/config"), "[core]\n");
  EXPECT_EQ(read_file(root + "/sub/.git"), "gitdir: ../.git/modules/sub\n");
  EXPECT_EQ(read_file(root + "/a.md"), "a");
  EXPECT_FALSE(testing_support::lexists(root + "/.git/hooks/pre-commit"));
  EXPECT_FALSE(testing_support::lexists(root + "/.git/hooks/post-checkout"));
  EXPECT_FALSE(testing_support::lexists(root + "/.git/hooks/new"));
  EXPECT_FALSE(testing_support::lexists(root + "/.git/hooks/made"));
  EXPECT_FALSE(testing_support::lexists(root + "/stolen.md"));
  // Names that only begin like it are ordinary files.
  EXPECT_EQ(body(http::verb::put, "/api/file", {{"relPath", ".github/ci.yml"}, {"base64", "AAEC"}}).status, 204u);
  EXPECT_EQ(body(http::verb::put, "/api/file", {{"relPath", ".gitignore"}, {"base64", "AAEC"}}).status, 204u);
  EXPECT_EQ(body(http::verb::put, "/api/file", {{"relPath", "x.git/a"}, {"base64", "AAEC"}}).status, 204u);
  EXPECT_EQ(get("/api/note", "&relPath=a.md").status, 200u);
}

TEST_F(BridgeServer, ServesAFilesBytesWholeOrTheRangeAsked) {
  std::string bytes;
  // Steps of 7 run through all 256 byte values before repeating, zero and those above 127
  // included. A range that starts one byte off therefore gives different content.
  for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i * 7));
  write_file(root + "/docs/big.pdf", bytes);
  write_file(root + "/empty.pdf", "");
  const std::string at = "/api/file/bytes?root=" + encode(root) + "&relPath=";
  auto ask = [&](const std::string& rel, std::optional<std::string> range, const std::string& origin = "") {
    std::vector<std::pair<std::string, std::string>> fields;
    // Without a range the field is not sent at all, which is a different case from an empty one.
    if (range) fields.emplace_back("Range", *range);
    return send(port, http::verb::get, at + encode(rel), "", kToken, origin, fields);
  };
  struct Case {
    std::optional<std::string> range;
    unsigned status;
    std::string content_range;  // "" when none is answered
    std::string body;
  };
  // Positions count from 0 and include both ends, so the last byte of 1000 is 999. "bytes=-10"
  // asks for the last ten, from 1000 - 10 = 990 to 999, and "bytes=-5000" asks for more than there
  // is and gets the whole file, still as 206. A range that begins at or after the end, or asks for
  // the last 0 bytes, is 416.
  const Case cases[] = {
      {std::nullopt, 200, "", bytes},
      {"bytes=0-0", 206, "bytes 0-0/1000", bytes.substr(0, 1)},
      {"bytes=999-999", 206, "bytes 999-999/1000", bytes.substr(999)},
      {"bytes=100-199", 206, "bytes 100-199/1000", bytes.substr(100, 100)},
      {"bytes=900-5000", 206, "bytes 900-999/1000", bytes.substr(900)},  // cut at the last byte
      {"bytes=990-", 206, "bytes 990-999/1000", bytes.substr(990)},
      {"bytes=-10", 206, "bytes 990-999/1000", bytes.substr(990)},
      {"bytes=-5000", 206, "bytes 0-999/1000", bytes},
      {"bytes=1000-", 416, "bytes */1000", "range not satisfiable"},
      {"bytes=1000-2000", 416, "bytes */1000", "range not satisfiable"},
      {"bytes=-0", 416, "bytes */1000", "range not satisfiable"},
      // what the bridge does not read as one range of bytes is answered whole
      {"bytes=0-1,5-6", 200, "", bytes},
      {"items=0-1", 200, "", bytes},
      {"bytes=9-3", 200, "", bytes},
      {"bytes=x-", 200, "", bytes},
  };
  for (const auto& c : cases) {
    Reply r = ask("docs/big.pdf", c.range);
    const std::string label = c.range.value_or("(no Range)");
    EXPECT_EQ(r.status, c.status) << label;
    // An absent field reads as an empty string, which is how the table writes "none answered".
    EXPECT_EQ(std::string(r.raw[http::field::content_range]), c.content_range) << label;
    EXPECT_EQ(r.body, c.body) << label;
    // Expected on a refusal and a whole answer too, so a client can learn from any of them that
    // ranges are supported.
    EXPECT_EQ(std::string(r.raw[http::field::accept_ranges]), "bytes") << label;
    if (c.status != 416) EXPECT_EQ(std::string(r.raw[http::field::content_type]), "application/octet-stream") << label;
  }
  // An empty file has no byte 0, so even the widest range cannot be met, while asking without a
  // range succeeds.
  Reply empty = ask("empty.pdf", "bytes=0-");
  EXPECT_EQ(empty.status, 416u);
  EXPECT_EQ(std::string(empty.raw[http::field::content_range]), "bytes */0");
  EXPECT_EQ(ask("empty.pdf", std::nullopt).status, 200u);

  // a page of another origin reads the range's place in the file
  Reply cross = ask("docs/big.pdf", "bytes=0-9", "http://127.0.0.1:3000");
  EXPECT_EQ(std::string(cross.raw[http::field::access_control_allow_origin]), "http://127.0.0.1:3000");
  // Browsers hide Content-Range from a page of another origin unless the answer exposes it.
  EXPECT_EQ(std::string(cross.raw[http::field::access_control_expose_headers]), "Content-Range");
  Reply preflight = send(port, http::verb::options, at + "docs%2Fbig.pdf", "", std::nullopt, "http://127.0.0.1:3000");
  EXPECT_NE(std::string(preflight.raw[http::field::access_control_allow_headers]).find("Range"), std::string::npos);
}

// The bytes route has to apply the same checks as the JSON file routes: token, granted root,
// relative path and links. An answer in bytes would otherwise offer a way round them.
TEST_F(BridgeServer, RefusesBytesAsItRefusesTheOtherFileEndpoints) {
  write_file(root + "/a.pdf", "%PDF-1.7");
  write_file(other + "/secret.pdf", "secret");
  ASSERT_EQ(::symlink("../other/secret.pdf", (root + "/leak.pdf").c_str()), 0);
  std::filesystem::create_directories(root + "/folder");
  const std::string at = "/api/file/bytes?root=" + encode(root);
  struct Case {
    http::verb method;
    std::string target;
    std::optional<std::string> token;
    unsigned status;
    std::string body;  // "" where any text will do
  };
  // The exact text is compared where the bridge words the refusal itself. For a missing file, a
  // link out of the root, a folder or a wrong method the status is enough.
  const Case cases[] = {
      {http::verb::get, at + "&relPath=a.pdf", std::nullopt, 401, "unauthorized"},
      {http::verb::get, at + "&relPath=a.pdf", "wrong", 401, "unauthorized"},
      {http::verb::get, "/api/file/bytes?root=" + encode(other) + "&relPath=secret.pdf", kToken, 403,
       "root not granted: " + other},
      {http::verb::get, at + "&relPath=..%2Fother%2Fsecret.pdf", kToken, 400,
       "invalid path: parent-dir traversal not allowed"},
      {http::verb::get, at + "&relPath=%2Ftmp%2Fx.pdf", kToken, 400, "invalid path: must be relative"},
      {http::verb::get, at + "&relPath=leak.pdf", kToken, 404, ""},  // a link out of the root
      {http::verb::get, at + "&relPath=missing.pdf", kToken, 404, ""},
      {http::verb::get, at + "&relPath=folder", kToken, 400, ""},
      {http::verb::get, at, kToken, 400, "missing field `relPath`"},
      {http::verb::get, "/api/file/bytes?relPath=a.pdf", kToken, 400, "missing field `root`"},
      {http::verb::put, at + "&relPath=a.pdf", kToken, 405, ""},
  };
  for (const auto& c : cases) {
    Reply r = send(port, c.method, c.target, "", c.token);
    EXPECT_EQ(r.status, c.status) << c.target;
    if (!c.body.empty()) EXPECT_EQ(r.body, c.body) << c.target;
    // "secret" is both the content and the name of the file outside the root, so no answer may
    // give away either.
    EXPECT_EQ(r.body.find("secret"), std::string::npos) << c.target;
  }
  EXPECT_EQ(read_file(root + "/a.pdf"), "%PDF-1.7");
}

TEST_F(BridgeServer, ChecksTheHeaderBeforeReadingAnyBody) {
  // The bodies announced are never sent: each answer must come from the header alone.
  const std::string huge = "Content-Length: 209715200\r\n";
  // The first two announce 200 MiB, over the 64 MiB allowed for a note, and still expect 401 and
  // 403: token and origin are judged before the size. The other three are one byte over their
  // limits: 67108864 for a note, 1048576 for plain fields and 536870912 for a file.
  const std::pair<std::string, unsigned> cases[] = {
      {header("PUT /api/note", huge, false), 401},
      {header("PUT /api/note", huge + "Origin: https://elsewhere.example\r\n"), 403},
      {header("PUT /api/note", "Content-Length: 67108865\r\n"), 413},
      {header("POST /api/note/rename", "Content-Length: 1048577\r\n"), 413},
      {header("PUT /api/file", "Content-Length: 536870913\r\n"), 413},
  };
  for (const auto& [request, status] : cases) {
    RawReply reply = send_raw(port, request, false, 2s);
    EXPECT_EQ(reply.status(), status) << request;
    EXPECT_TRUE(reply.closed) << request;
  }
  // A chunked body is counted as it arrives.
  int fd = connect_raw(port);
  write_raw(fd, header("POST /api/folder", "Transfer-Encoding: chunked\r\n"));
  // A chunk's size is written in hexadecimal: 100000 is 1048576 bytes, exactly the limit for this
  // route. The first chunk therefore still fits and the second goes over.
  const std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
  write_raw(fd, chunk);
  write_raw(fd, chunk);
  // The closing chunk of size 0 is never sent, so the refusal must come during the transfer and
  // not at its end.
  EXPECT_EQ(read_raw(fd, 2s).status(), 413u);
  ::close(fd);
  // A client that asks first is told to go on once the header has passed.
  fd = connect_raw(port);
  const std::string fields = json{{"root", root}, {"relPath", "asked"}}.dump();
  write_raw(fd, header("POST /api/folder",
                       "Expect: 100-continue\r\nContent-Length: " + std::to_string(fields.size()) + "\r\n"));
  // The fields are sent only after this answer. Reading stops at the empty line, because the
  // connection stays open and has no end to wait for.
  EXPECT_EQ(read_raw(fd, 2s, "\r\n\r\n").status(), 100u);
  write_raw(fd, fields);
  EXPECT_EQ(read_raw(fd, 2s, "\r\n\r\n").status(), 204u);
  ::close(fd);
}

// Enough descriptors for a few hundred connections at both ends.
void allow_descriptors(rlim_t wanted) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  // Raises the soft limit at most to the hard one, which an ordinary process may not exceed, and
  // leaves a higher limit as it is.
  if (limit.rlim_cur < wanted) {
    limit.rlim_cur = std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

TEST_F(BridgeServer, IdleConnectionsWithoutATokenKeepNoClientOut) {
  allow_descriptors(4096);
  std::vector<int> idle;
  // 520 is more than the 512 authorised connections allowed and fewer than the 1024 that may wait.
  // Counting idle connections among the authorised ones would have the request below answered 503.
  for (int i = 0; i < 520; ++i) idle.push_back(connect_raw(port));
  // A failed connection is recorded as -1. Checking here keeps a shortage of descriptors from
  // looking like a fault in the server.
  ASSERT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
  std::this_thread::sleep_for(100ms);  // all accepted
  EXPECT_EQ(get("/api/notes", "").status, 200u);
  for (int fd : idle) ::close(fd);

  // With room for 8 waiting connections, the oldest make way at once; the rest are closed when
  // their time for a header has run out.
  Options small = options();
  small.max_waiting = 8;
  small.header_timeout_s = 1;
  auto tight = serve(small);
  idle.clear();
  for (int i = 0; i < 20; ++i) idle.push_back(connect_raw(tight->port()));
  // This client is the 21st to wait where 8 may. Room has to be made from the oldest, or it would
  // be shut out itself.
  Reply answered = send(tight->port(), http::verb::get, "/api/notes?root=" + encode(root));
  EXPECT_EQ(answered.status, 200u);
  // 13 made way (the client's own connection waited too, until its header had passed).
  for (int i = 0; i < 20; ++i) {
    // 21 waiting less the 8 allowed leaves 13 to close, the indexes 0 to 12. The first twelve are
    // given 500 ms, below the header time of 1 s, so a close by timeout would come too late for
    // them. The rest get 3 s, enough for that time to run out.
    RawReply r = read_raw(idle[i], i < 12 ? 500ms : 3s);
    EXPECT_TRUE(r.closed) << i;
    // These connections are closed without a word: no request was made, so there is nothing to
    // answer.
    EXPECT_EQ(r.text, "") << i;
    ::close(idle[i]);
  }
  tight->stop();
}

// Requests made from real ones by random damage, a few hundred: the bridge answers or closes each
// and goes on serving.
TEST_F(BridgeServer, RandomDamageToRequestsNeverStopsTheBridge) {
  // A fixed seed gives the same sequence of numbers on each run, so a failure is not a matter of
  // chance.
  std::mt19937 random(1215);
  const std::string note = json{{"root", root}, {"relPath", "n.md"}, {"markdown", "# n"}, {"sidecar", "{}"}}.dump();
  // The starting points lead into different parts of the server: a listing, a query with a path, a
  // body with a length, a chunked body, a preflight and JSON that breaks off. The chunks join to
  // {"x":1e400}, so even undamaged that one holds a number out of range. The last body is exactly
  // the 20 bytes announced.
  const std::string templates[] = {
      header("GET /api/notes?root=" + encode(root)),
      header("GET /api/note?root=" + encode(root) + "&relPath=n.md"),
      header("PUT /api/note", "Content-Length: " + std::to_string(note.size()) + "\r\n") + note,
      header("PUT /api/note", "Transfer-Encoding: chunked\r\n") + "5\r\n{\"x\":\r\n5\r\n1e400\r\n1\r\n}\r\n0\r\n\r\n",
      header("OPTIONS /api/notes", "Origin: http://127.0.0.1:3000\r\n", false),
      header("POST /api/folder/rename", "Content-Length: 20\r\n") + R"({"from":1e999,"to":[)",
  };
  // Fragments that mean something to a parser, such as line ends, separators, a second length and
  // opening brackets. Placed at random they get further into the parsing than random bytes would.
  const std::string pieces[] = {"\r\n",
                                ":",
                                " ",
                                "\0",
                                "\xff",
                                "1e400",
                                "Content-Length: 5\r\n",
                                "chunked",
                                "%",
                                "\r\n\r\n",
                                "HTTP/1.1",
                                "/../",
                                "Expect: 100-continue\r\n",
                                "{",
                                "[[[["};
  for (int i = 0; i < 300; ++i) {
    std::string request = templates[random() % std::size(templates)];
    const int damage = 1 + static_cast<int>(random() % 4);
    // A cut can leave nothing of the request. The loop must then stop, since the remainder by a
    // size of 0 is undefined.
    for (int d = 0; d < damage && !request.empty(); ++d) {
      // Less than the size, so it is a valid position for all four kinds of damage.
      std::size_t at = random() % request.size();
      switch (random() % 4) {
        case 0:
          request[at] = static_cast<char>(random());
          break;
        case 1:
          request.insert(at, pieces[random() % std::size(pieces)]);
          break;
        case 2:
          // Removes up to 15 bytes, fewer near the end of the text, where the count is cut to what
          // is left.
          request.erase(at, random() % 16);
          break;
        default:
          // Cuts the request off at this place, as a connection that breaks midway would.
          request.resize(at);
      }
    }
    RawReply reply = send_raw(port, request);
    // No status is expected, because a damaged request may still be valid or may fail in many
    // ways. What must hold is that the connection comes to an end.
    EXPECT_TRUE(reply.closed) << i;
  }
  // A server that had stopped, or had lost its threads on the way, could not answer this.
  EXPECT_EQ(get("/api/notes", "").status, 200u);
}

}  // namespace
}  // namespace orvane::bridge
