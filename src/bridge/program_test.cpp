// The bridge program itself, started as its user would start it and spoken to on loopback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <future>
#include <random>
#include <regex>
#include <thread>

#include "bridge/test_client.hpp"
#include "testing/fake_web.hpp"
#include "testing/files.hpp"
#include "testing/temp_dir.hpp"
#include "workspace/atomic_write.hpp"
#include "workspace/listing.hpp"

namespace orvane::bridge {
namespace {

using nlohmann::json;
using namespace test_client;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// The program, started on a free port with `args` and nothing but `env` in its environment, its
// output in `out_file`. Killed when the test is done with it.
class BridgeProcess {
 public:
  // Strings are taken by value because argv and envp hold bare pointers into them, which must stay
  // good until posix_spawn has returned. `--port 0` leaves the choice of port to the system; it is
  // then read back from the line the program prints. Only standard output goes to `out_file`.
  BridgeProcess(std::vector<std::string> args, std::vector<std::string> env, const std::string& out_file) {
    args.insert(args.begin(), {ORVANE_BRIDGE_EXE, "--port", "0"});
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, ORVANE_BRIDGE_EXE, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);

    std::smatch match;
    const std::regex listening("listening on http://127\\.0\\.0\\.1:(\\d+)");
    // 200 looks 25 ms apart make about five seconds. If the line has not come by then, port_ stays
    // 0, which the tests check before anything else.
    for (int i = 0; pid_ > 0 && i < 200; ++i) {
      out_ = read_file(out_file);
      if (std::regex_search(out_, match, listening)) {
        port_ = static_cast<std::uint16_t>(std::stoi(match[1]));
        break;
      }
      std::this_thread::sleep_for(25ms);
    }
  }
  ~BridgeProcess() { stop(SIGKILL); }

  std::uint16_t port() const { return port_; }  // 0: it did not start listening
  const std::string& output() const { return out_; }

  // waitpid with WNOHANG answers 0 while the child lives. Otherwise it is gone, and status_ holds
  // its wait status if it was reaped here. Setting pid_ to -1 keeps later calls from signalling a
  // number the system may have given to another process.
  bool running() {
    if (pid_ <= 0) return false;
    if (::waitpid(pid_, &status_, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
  }

  // Sends `signal` and waits for the program to end; its wait status.
  int stop(int signal) {
    // A program that ended by itself is reaped by running(), and its own status is returned in
    // place of one caused by `signal`.
    if (running()) {
      ::kill(pid_, signal);
      ::waitpid(pid_, &status_, 0);
      pid_ = -1;
    }
    return status_;
  }

  // The most memory the program has held resident, in KiB.
  long peak_kib() const {
    // Works only until the program is reaped, since pid_ is -1 after that. VmHWM is the kernel's
    // high-water mark, so a peak that has passed is still seen. The answer is -1 when the line is
    // not found.
    std::string status = read_file("/proc/" + std::to_string(pid_) + "/status");
    std::smatch match;
    static const std::regex peak("VmHWM:\\s+(\\d+) kB");
    return std::regex_search(status, match, peak) ? std::stol(match[1]) : -1;
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  std::uint16_t port_ = 0;
  std::string out_;
};

std::vector<std::string> plain_env(const TempDir& tmp, bool with_token) {
  std::vector<std::string> env = {"HOME=" + tmp.path(), "PATH=/usr/bin:/bin"};
  if (with_token) env.push_back(std::string("ORVANE_BRIDGE_TOKEN=") + kToken);
  return env;
}

// The folder /state is not made here, so the program has to create it along with the file. The
// same request gets 200 with the token read from the file and 401 without one, which shows that
// the file holds the token in force.
TEST(BridgeProgram, WritesAPrivateTokenFileAndNeverPrintsTheToken) {
  TempDir tmp;
  const std::string folder = tmp.path() + "/notes", token_file = tmp.path() + "/state/token",
                    out_file = tmp.path() + "/out.txt";
  std::filesystem::create_directories(folder);
  BridgeProcess bridge({"--token-file", token_file, folder}, plain_env(tmp, false), out_file);
  ASSERT_NE(bridge.port(), 0) << bridge.output();

  struct stat st;
  ASSERT_EQ(::stat(token_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string token = read_file(token_file);
  while (!token.empty() && token.back() == '\n') token.pop_back();
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(send(bridge.port(), http::verb::get, "/api/fs/roots", "", token).status, 200u);
  EXPECT_EQ(send(bridge.port(), http::verb::get, "/api/fs/roots", "", std::nullopt).status, 401u);

  int status = bridge.stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Read afresh after the exit, since output() is only what had been printed when the port was
  // found.
  const std::string out = read_file(out_file);
  EXPECT_EQ(out.find(token), std::string::npos);
  EXPECT_NE(out.find(token_file), std::string::npos);
}

// Two programs are asked for the same loopback page, one without the setting and one with it. The
// request count of the local web server shows that a refusal comes before the page is asked for,
// not after.
TEST(BridgeProgram, FetchesLinkPreviewsFromLoopbackOnlyWithTheTestSetting) {
  TempDir tmp;
  const std::string folder = tmp.path() + "/notes";
  std::filesystem::create_directories(folder);
  testing_support::FakeWeb web;
  web.serve_html("/p", "<title>Local page</title>");
  const std::string target = "/api/unfurl?url=" + encode(web.url("/p"));

  BridgeProcess plain({folder}, plain_env(tmp, true), tmp.path() + "/plain.txt");
  ASSERT_NE(plain.port(), 0) << plain.output();
  EXPECT_EQ(send(plain.port(), http::verb::get, target).status, 403u);

  auto env = plain_env(tmp, true);
  env.push_back("ORVANE_BRIDGE_UNFURL_ALLOW_LOOPBACK=1");
  env.push_back("ORVANE_TEST_WEB_HOSTS=pages.test=127.0.0.1");
  BridgeProcess allowing({folder}, env, tmp.path() + "/allowing.txt");
  ASSERT_NE(allowing.port(), 0) << allowing.output();
  Reply answered = send(allowing.port(), http::verb::get, target);
  ASSERT_EQ(answered.status, 200u) << answered.body;
  EXPECT_EQ(answered.json_body()["title"], "Local page");
  EXPECT_EQ(web.requests().size(), 1u);
  // Page text through the test's host map, which the link previews share.
  Reply text = send(allowing.port(), http::verb::get, "/api/fetch-text?url=" + encode(web.url("pages.test", "/p")));
  ASSERT_EQ(text.status, 200u) << text.body;
  EXPECT_EQ(text.json_body()["body"], "<title>Local page</title>");
  EXPECT_EQ(send(allowing.port(), http::verb::get, "/api/unfurl?url=" + encode(web.url("pages.test", "/p")))
                .json_body()["title"],
            "Local page");
  EXPECT_EQ(send(plain.port(), http::verb::get, "/api/fetch-text?url=" + encode(web.url("/p"))).json_body(),
            (nlohmann::json{{"error", "refusing to fetch a private/local address"}}));
  // The preview by address, the page text and the preview by name make three; the last refusal
  // adds none.
  EXPECT_EQ(web.requests().size(), 3u);
}

TEST(BridgeProgram, HostileRequestsNeitherEndItNorMakeItGrow) {
  TempDir tmp;
  const std::string folder = tmp.path() + "/notes";
  std::filesystem::create_directories(folder);
  BridgeProcess bridge({folder}, plain_env(tmp, true), tmp.path() + "/out.txt");
  ASSERT_NE(bridge.port(), 0) << bridge.output();
  const std::uint16_t port = bridge.port();

  // Numbers past the range of a double make the JSON parser throw. An exception that escaped would
  // end the program, hence the check that it still runs after each body.
  for (const char* body : {R"({"x":1e400})", "[1e999999]", "-1e99999"}) {
    EXPECT_EQ(send(port, http::verb::put, "/api/note", body).status, 400u) << body;
    ASSERT_TRUE(bridge.running()) << body;
  }

  // Six bodies of 200 MB, without a token, all at once, as any page could send them.
  constexpr std::size_t kBody = 200u << 20;
  // The body is written on its own thread because the answer may come while most of it is still
  // unsent. On one thread, a write could block on a bridge that has stopped reading, and the
  // answer would not be looked at. The writer gives up at the first failed write.
  auto unauthorised_upload = [port] {
    int fd = connect_raw(port);
    std::thread writer([fd] {
      std::string header = "PUT /api/file HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: " +
                           std::to_string(kBody) + "\r\n\r\n";
      const std::string chunk(1u << 20, 'x');
      if (!write_raw(fd, header)) return;
      for (std::size_t sent = 0; sent < kBody && write_raw(fd, chunk); sent += chunk.size()) {
      }
    });
    const unsigned status = read_raw(fd, 10s, "\r\n\r\n").status();
    writer.join();
    ::close(fd);
    return status;
  };
  std::vector<std::future<unsigned>> uploads;
  // std::launch::async gives each upload its own thread; the default policy may put the work off
  // until get(), which would run them one by one.
  for (int i = 0; i < 6; ++i) uploads.push_back(std::async(std::launch::async, unauthorised_upload));
  for (auto& upload : uploads) EXPECT_EQ(upload.get(), 401u);
  // 50 MiB against 1200 MiB offered: keeping even one of the six bodies whole would go over. It
  // has to be read before stop().
  EXPECT_LT(bridge.peak_kib(), 50 * 1024);
  std::printf("[ memory   ] peak resident size after six 200 MB bodies without a token: %ld KiB\n", bridge.peak_kib());

  EXPECT_EQ(send(port, http::verb::get, "/api/fs/roots").status, 200u);
  int status = bridge.stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// 1 MiB of one letter, after a first line naming the version.
std::string version_text(int version) {
  // resize() fills up to exactly 1 MiB, the first line included. Neighbouring versions get
  // different letters: 1000 % 26 = 12 gives 'm' and 1001 gives 'n', so a file mixed from two saves
  // equals neither text.
  std::string text = "version " + std::to_string(version) + "\n";
  text.resize(1u << 20, static_cast<char>('a' + version % 26));
  return text;
}

std::vector<std::string> temporary_files(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename();
    if (workspace::is_write_temp_name(name)) out.push_back(name);
  }
  return out;
}

// Saves of the note, one after another on one connection, until `count` are done or the bridge
// is gone; answers how many succeeded.
int save_versions(std::uint16_t port, const std::string& folder, int first, int count, std::atomic<int>& done) {
  // `done` goes up as each 204 arrives, so another thread can watch the progress. One buffer
  // serves the whole connection, as it may keep bytes read past a response for the next read. The
  // result is the value of `done`, which the caller must start at 0 for it to count this call
  // alone.
  try {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    beast::flat_buffer buffer;
    for (int v = first; v < first + count; ++v) {
      http::request<http::string_body> req{http::verb::put, "/api/note", 11};
      req.set(http::field::host, "127.0.0.1");
      req.set(http::field::authorization, std::string("Bearer ") + kToken);
      req.body() = json{{"root", folder},
                        {"relPath", "Saved.md"},
                        {"markdown", version_text(v)},
                        {"sidecar", json{{"version", v}}.dump()}}
                       .dump();
      req.prepare_payload();
      http::write(stream, req);
      http::response<http::string_body> res;
      http::read(stream, buffer, res);
      if (res.result_int() != 204) break;
      ++done;
    }
  } catch (const std::exception&) {
    // the bridge was killed mid-save
  }
  return done;
}

// Each round starts the program on the same folder, waits for the first answered save, lets 0 to
// 249 ms pass and kills it, then checks what is on disk. Files carry over, so later rounds also
// start among the temporary files left by earlier ones.
TEST(BridgeProgram, AKillDuringSavesLeavesOneWholeVersionAndNoListedTemporaryFile) {
  TempDir tmp;
  const std::string folder = tmp.path() + "/notes";
  write_file(folder + "/Saved.md", version_text(0));
  std::mt19937 random(20261215);
  int saves = 0;
  std::size_t left_on_disk = 0;
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    BridgeProcess bridge({folder}, plain_env(tmp, true), tmp.path() + "/out.txt");
    ASSERT_NE(bridge.port(), 0) << bridge.output();
    std::atomic<int> done{0};
    // Round 0 saves versions from 1000 to 1999 at most, round 19 from 20000 to 20999: no number
    // comes twice, so the version found tells which round wrote it.
    std::thread saver([&] { save_versions(bridge.port(), folder, (round + 1) * 1000, 1000, done); });
    while (done == 0 && bridge.running()) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 250));
    // The kill comes before the join because it breaks the connection, which ends the saver; the
    // files are read once both are over.
    bridge.stop(SIGKILL);
    saver.join();
    saves += done;

    const std::string text = read_file(folder + "/Saved.md");
    // The number starts after the 8 characters of "version " and atoi stops at the line break. The
    // whole text is then compared with that version; whether it is the last one answered or the
    // one in progress is left open.
    const int version = text.starts_with("version ") ? std::atoi(text.c_str() + 8) : -1;
    EXPECT_TRUE(text == version_text(version))
        << "round " << round << ": " << text.size() << " bytes, version " << version;
    EXPECT_TRUE(json::accept(read_file(folder + "/.Saved.md.orv.json"))) << "round " << round;
    EXPECT_TRUE(workspace::list_files(folder).empty()) << "round " << round;
    EXPECT_EQ(workspace::list_notes(folder, false).size(), 1u) << "round " << round;
    // Assigned, not added: files left by earlier rounds are still in the folder and are counted
    // again.
    left_on_disk = temporary_files(folder).size();
  }
  std::printf("[ kill -9  ] %d rounds, %d saves of 1 MiB answered, %zu temporary files left on disk, none listed\n",
              kRounds, saves, left_on_disk);

  // Once they are more than a minute old, the next save of the note removes them.
  for (const auto& name : temporary_files(folder))
    testing_support::set_mtime(folder + "/" + name, ::time(nullptr) - 120);
  BridgeProcess bridge({folder}, plain_env(tmp, true), tmp.path() + "/out.txt");
  ASSERT_NE(bridge.port(), 0) << bridge.output();
  std::atomic<int> done{0};
  EXPECT_EQ(save_versions(bridge.port(), folder, 99, 1, done), 1);
  EXPECT_EQ(temporary_files(folder), std::vector<std::string>{});
}

}  // namespace
}  // namespace orvane::bridge
