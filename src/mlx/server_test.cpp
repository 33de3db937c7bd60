/*
 * Runs the server commands end to end against fake servers: a real Python venv is built in a
 * temporary folder, and a path file in it makes the fake modules importable. Tests send commands
 * through the fixture's dispatcher, then look at the command's answer, the server events sent so
 * far, and the log in which the fake records its process and arguments. Environment variables set
 * before a start choose how the fake behaves. http_get_status is tested apart, against plain
 * sockets, and one test runs this program a second time as the application.
 */
#include "mlx/server.hpp"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cstdlib>
#include <future>

#include "lib/lifecycle.hpp"
#include "mlx/test_support.hpp"

namespace orvane::mlx_testing {
namespace {

const std::string kStarting = "서버를 시작하는 중입니다… (모델 로딩에 수 분이 걸릴 수 있습니다)";
const std::string kBusy = "이미 MLX 서버가 실행 중입니다. 먼저 중지하세요.";

// A port of 127.0.0.1 that nothing listens on (bound once by the kernel's choice, then freed).
std::uint16_t free_port() {
  // Port 0, left by the zeroed address, asks the kernel to choose; getsockname reads the choice
  // back in network byte order.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t size = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  ::close(fd);
  return ntohs(addr.sin_port);
}

bool process_exists(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The program name in the stat line stands in parentheses and may itself hold spaces or ")", so
  // the last ")" counts. In "42 (python3) S 1" it is at 11 and the state letter at 13.
  auto close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

// Waits up to 10 s for `pid` to be gone (a zombie counts as gone).
bool gone(int pid) {
  for (int i = 0; i < 200; ++i) {
    if (!process_exists(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The pids of this user's processes whose command line holds `marker`.
std::vector<int> processes_with(const std::string& marker) {
  std::vector<int> pids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // /proc also holds entries such as "self" and "meminfo"; only names made of digits are
    // processes, and std::stoi relies on that.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), {});
    if (cmdline.find(marker) != std::string::npos && process_exists(std::stoi(name))) pids.push_back(std::stoi(name));
  }
  return pids;
}

// The runtime's interpreter is a real venv whose site folder holds the fake servers.
struct Server : MlxFixture {
  std::string venv = tmp.path() + "/data/mlx-runtime/venv";
  std::string python = venv + "/bin/python";
  std::string server_log = tmp.path() + "/server.log";
  std::uint16_t port = free_port();

  Server() {
    const std::string make = "python3 -m venv --without-pip '" + venv + "'";
    EXPECT_EQ(std::system(make.c_str()), 0);
    // The folder under lib is named after the Python version, so it is looked up. Python adds each
    // path line of a .pth file in site-packages to its module search path, which is how "-m
    // mlx_lm" reaches the fake.
    for (const auto& dir : fs::directory_iterator(venv + "/lib"))
      testing_support::write_file((dir.path() / "site-packages" / "fake_mlx.pth").string(),
                                  kTestdata + "/fake_server\n");
    set("FAKE_SERVER_LOG", server_log);
  }
  // Runs before the base fixture's members are destroyed, so the threads end while the event list
  // and the temporary folder still exist.
  ~Server() { mlx::end_servers(state); }

  json start(const std::string& model, json extra = json::object()) {
    json args = {{"model", model}, {"host", "127.0.0.1"}, {"port", port}, {"pythonPath", ""}, {"engine", ""},
                 {"extraArgs", ""}};
    // Keys in `extra` replace the defaults: a "host" given there changes the host and leaves the
    // other five as they are.
    args.update(extra);
    return f_ok(args);
  }
  json f_ok(const json& args) { return d.ok("mlx_serve_start", args); }

  // The servers' logged starts.
  std::vector<json> starts() const {
    std::vector<json> out;
    std::ifstream in(server_log);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(json::parse(line));
    return out;
  }

  std::vector<json> server_events() {
    std::vector<json> out;
    for (const Event& e : d.events.events())
      if (e.name == "mlx://server") out.push_back(e.payload);
    return out;
  }
  // The server events once one has the state `state` (a test failure after 20 s).
  std::vector<json> until(const std::string& wanted) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      auto events = server_events();
      for (const auto& e : events)
        if (e["state"] == wanted) return events;
      if (std::chrono::steady_clock::now() > deadline) {
        // ADD_FAILURE lets the test go on, so the caller gets whatever events there are and has to
        // check their number before indexing.
        ADD_FAILURE() << "no \"" << wanted << "\" server event";
        return events;
      }
      // A wait of at most 200 ms, after which all events are read anew; one that arrives between
      // the read and the count is thus picked up on the next pass.
      d.events.wait_beyond(d.events.count(), std::chrono::milliseconds(200));
    }
  }
  std::vector<json> until_end() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      auto events = server_events();
      // The watcher's event comes last, so a last state other than "running" means the process has
      // ended. This works whether or not the server was ever ready.
      if (!events.empty() && events.back()["state"] != "running") return events;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "no final server event";
        return events;
      }
      d.events.wait_beyond(d.events.count(), std::chrono::milliseconds(200));
    }
  }
};

TEST(MlxServer, ReadyAfterTwo404sThenStopReportsHowTheServerEnded) {
  struct Case {
    std::optional<std::string> on_term;
    json end;
  };
  // Without a handler the fake dies of SIGTERM, so even a requested stop ends as "error" with
  // "exit None"; a fake that exits with 0 on the signal gives "stopped".
  const std::vector<Case> cases = {
      {std::nullopt, {{"state", "error"}, {"message", "서버가 비정상 종료되었습니다 (exit None)."}}},
      {"exit0", {{"state", "stopped"}, {"message", "서버가 종료되었습니다."}}},
  };
  for (const auto& c : cases) {
    Server f;
    f.set("FAKE_SERVER_404S", "2");
    f.set("FAKE_SERVER_ON_TERM", c.on_term);
    const std::string model = "mlx-community/Tiny-4bit ";  // kept as given, trimmed on the command line
    json answer = f.start(model);
    const int pid = answer["pid"];
    EXPECT_EQ(answer, json({{"state", "starting"}, {"model", model}, {"port", f.port}, {"pid", pid}, {"message", kStarting}}));
    auto events = f.until("running");
    // The two 404 answers send nothing; readiness just pauses 500 ms after each and probes again.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], json({{"state", "running"}, {"model", model}, {"port", f.port}, {"pid", pid}, {"message", "서버 실행 중"}}));
    auto starts = f.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["pid"], pid);
    EXPECT_EQ(starts[0]["module"], "mlx_lm");
    EXPECT_EQ(starts[0]["args"], json({"--host", "127.0.0.1", "--port", std::to_string(f.port), "--model",
                                       "mlx-community/Tiny-4bit"}));
    EXPECT_EQ(f.d.ok("mlx_serve_status", json::object()),
              json({{"state", "running"}, {"model", model}, {"port", f.port}, {"pid", pid}}));

    EXPECT_EQ(f.d.ok("mlx_serve_stop", json::object()), nullptr);
    events = f.until_end();
    ASSERT_EQ(events.size(), 2u) << events.back();
    json end = c.end;
    end["model"] = model;
    end["port"] = f.port;
    EXPECT_EQ(events[1], end);
    EXPECT_TRUE(gone(pid));
    EXPECT_EQ(f.d.ok("mlx_serve_status", json::object()), json({{"state", "stopped"}}));
  }
}

TEST(MlxServer, ASecondStartWhileLoadingIsRefusedAndAStopWithoutServerDoesNothing) {
  Server f;
  EXPECT_EQ(f.d.ok("mlx_serve_stop", json::object()), nullptr);
  // The fake answers 404 for good, which keeps the server in its loading phase until it is
  // stopped.
  f.set("FAKE_SERVER_404S", "all");
  json first = f.start("org/loading");
  EXPECT_EQ(f.d.error("mlx_serve_start", {{"model", "org/other"}, {"host", ""}, {"port", 1}, {"pythonPath", ""},
                                          {"engine", ""}, {"extraArgs", ""}}),
            kBusy);
  // Loading is reported as running by the status command, not by an event.
  EXPECT_EQ(f.d.ok("mlx_serve_status", json::object())["state"], "running");
  // Long enough for about three probes, at 0, 500 and 1,000 ms, to pass without an event.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_TRUE(f.server_events().empty());
  EXPECT_EQ(f.starts().size(), 1u);
  f.d.ok("mlx_serve_stop", json::object());
  auto events = f.until_end();
  ASSERT_EQ(events.size(), 1u);  // never "running"
  EXPECT_EQ(events[0]["state"], "error");
  EXPECT_TRUE(gone(first["pid"]));
}

TEST(MlxServer, TwoStartsAtOnceStartOneServer) {
  Server f;
  f.set("FAKE_SERVER_404S", "all");
  const std::string marker = "org/race-" + std::to_string(::getpid());
  json args = {{"model", marker}, {"host", "127.0.0.1"}, {"port", f.port}, {"pythonPath", ""}, {"engine", ""},
               {"extraArgs", ""}};
  for (int round = 0; round < 5; ++round) {
    auto a = std::async(std::launch::async, [&] { return f.d.call("mlx_serve_start", args); });
    auto b = std::async(std::launch::async, [&] { return f.d.call("mlx_serve_start", args); });
    Answer first = a.get(), second = b.get();
    EXPECT_NE(first.ok, second.ok) << "round " << round;
    const Answer& refused = first.ok ? second : first;
    EXPECT_EQ(refused.value, kBusy);
    // Gives a wrongly started second server time to show up in the process list.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(processes_with(marker).size(), 1u) << "round " << round;
    // the server has written its start (a loaded machine may take longer) before it is stopped
    for (int i = 0; i < 200 && f.starts().size() < static_cast<std::size_t>(round) + 1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    f.d.ok("mlx_serve_stop", json::object());
    // Waits for the old process to go, so that the next round counts only its own.
    for (int pid : processes_with(marker)) EXPECT_TRUE(gone(pid));
  }
  EXPECT_EQ(f.starts().size(), 5u);
}

TEST(MlxServer, TheArgumentList) {
  struct Case {
    json args;
    std::string module;
    json server_args;
  };
  const std::string p = "4321";
  // The engine is compared exactly, so "VLM" and " vlm" both fall back to mlx_lm. Quotes do not
  // group words: a quoted "a b" arrives as two arguments, each with one quote mark left on it.
  const std::vector<Case> cases = {
      {{{"engine", "vlm"}}, "mlx_vlm.server", {"--host", "127.0.0.1", "--port", p, "--model", "org/m"}},
      {{{"engine", "VLM"}}, "mlx_lm", {"--host", "127.0.0.1", "--port", p, "--model", "org/m"}},
      {{{"engine", " vlm"}}, "mlx_lm", {"--host", "127.0.0.1", "--port", p, "--model", "org/m"}},
      {{{"engine", "lm"}, {"host", " 127.0.0.1\t"}, {"model", "\torg/m "}},
       "mlx_lm",
       {"--host", "127.0.0.1", "--port", p, "--model", "org/m"}},
      {{{"extraArgs", "--max-tokens 2048 --trust-remote-code"}},
       "mlx_lm",
       {"--host", "127.0.0.1", "--port", p, "--model", "org/m", "--max-tokens", "2048", "--trust-remote-code"}},
      {{{"extraArgs", "  --max-tokens \t 2048\t\t--trust-remote-code \n"}},
       "mlx_lm",
       {"--host", "127.0.0.1", "--port", p, "--model", "org/m", "--max-tokens", "2048", "--trust-remote-code"}},
      {{{"extraArgs", "--chat-template \"a b\""}},
       "mlx_lm",
       {"--host", "127.0.0.1", "--port", p, "--model", "org/m", "--chat-template", "\"a", "b\""}},
      {{{"host", ""}}, "mlx_lm", {"--host", "", "--port", p, "--model", "org/m"}},
  };
  for (const auto& c : cases) {
    Server f;
    // The fake leaves with code 0, so each case ends by itself as "stopped" and no stop is needed
    // before reading the logged arguments.
    f.set("FAKE_SERVER_EXIT", "0");
    json args = {{"model", "org/m"}, {"host", "127.0.0.1"}, {"port", 4321}, {"pythonPath", ""}, {"engine", ""},
                 {"extraArgs", ""}};
    args.update(c.args);
    f.d.ok("mlx_serve_start", args);
    auto events = f.until_end();
    EXPECT_EQ(events.back()["state"], "stopped") << c.args;
    auto starts = f.starts();
    ASSERT_EQ(starts.size(), 1u) << c.args;
    EXPECT_EQ(starts[0]["module"], c.module) << c.args;
    EXPECT_EQ(starts[0]["args"], c.server_args) << c.args;
  }
}

TEST(MlxServer, TheInterpreterChoice) {
  // A given path (trimmed) wins over the runtime's; without either, python3 from PATH.
  Server f;
  f.set("FAKE_SERVER_EXIT", "0");
  const std::string other = f.tmp.path() + "/other-venv";
  ASSERT_EQ(std::system(("python3 -m venv --without-pip '" + other + "'").c_str()), 0);
  for (const auto& dir : fs::directory_iterator(other + "/lib"))
    testing_support::write_file((dir.path() / "site-packages" / "fake_mlx.pth").string(), kTestdata + "/fake_server\n");
  auto interpreter = [&](const std::string& python_path) {
    const auto before = f.starts().size();
    f.d.ok("mlx_serve_start", {{"model", "org/m"}, {"host", "127.0.0.1"}, {"port", f.port}, {"pythonPath", python_path},
                               {"engine", ""}, {"extraArgs", ""}});
    for (int i = 0; i < 200 && f.starts().size() == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The log line appears before the watcher has emptied the slot, and until then the next start
    // would be refused.
    for (int i = 0; i < 200 && f.d.ok("mlx_serve_status", json::object())["state"] != "stopped"; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  };
  interpreter(" " + other + "/bin/python ");
  interpreter("");
  auto starts = f.starts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0]["python"], other + "/bin/python");
  EXPECT_EQ(starts[1]["python"], f.python);

  // No runtime: "python3" from PATH, which here has none.
  fs::remove_all(f.venv);
  std::string error = f.d.error("mlx_serve_start", {{"model", "org/m"}, {"host", ""}, {"port", f.port},
                                                    {"pythonPath", ""}, {"engine", ""}, {"extraArgs", ""}});
  EXPECT_EQ(error, "MLX 서버를 시작할 수 없습니다 (‘python3’ 확인): No such file or directory (os error 2)");
  EXPECT_EQ(f.d.ok("mlx_serve_status", json::object()), json({{"state", "stopped"}}));
  // Only white space counts as no model, a check made before the slot is looked at.
  EXPECT_EQ(f.d.error("mlx_serve_start", {{"model", " \t"}, {"host", ""}, {"port", f.port}, {"pythonPath", ""},
                                          {"engine", ""}, {"extraArgs", ""}}),
            "실행할 모델이 지정되지 않았습니다.");
}

TEST(MlxServer, AServerThatFailsWhileLoadingEndsWithItsExitCode) {
  Server f;
  f.set("FAKE_SERVER_EXIT", "3");
  f.start("org/broken");
  auto events = f.until_end();
  ASSERT_EQ(events.size(), 1u);
  // "Some(3)" is the exit code of a process that ended by itself, against "None" for one killed by
  // a signal.
  EXPECT_EQ(events[0], json({{"state", "error"}, {"model", "org/broken"}, {"port", f.port},
                             {"message", "서버가 비정상 종료되었습니다 (exit Some(3))."}}));
  // The event is sent under the lock that emptied the slot, so the status asked for after it is
  // already "stopped".
  EXPECT_EQ(f.d.ok("mlx_serve_status", json::object()), json({{"state", "stopped"}}));
}

TEST(MlxServer, AnEmptyHostIsProbedAt127001) {
  Server f;
  json answer = f.start("org/m", {{"host", "  "}});
  auto events = f.until("running");
  EXPECT_EQ(events.back()["pid"], answer["pid"]);
  // The command line gets the trimmed host, here empty, not the address used for probing; index 0
  // is "--host" itself.
  EXPECT_EQ(f.starts().at(0)["args"][1], "");
}

TEST(MlxServer, TheApplicationsExitEndsTheServerEvenOneThatIgnoresSigterm) {
  Server f;
  // SIGTERM has no effect on this fake, so the exit waits out the 3 s grace and then uses SIGKILL.
  f.set("FAKE_SERVER_ON_TERM", "ignore");
  const int pid = f.start("org/stubborn")["pid"];
  f.until("running");
  Lifecycle lifecycle;
  register_mlx_lifecycle(lifecycle);
  lifecycle.exit(f.d.states);
  // No polling as in gone(): the exit has joined the watcher, which returns only after the process
  // was waited for.
  EXPECT_FALSE(process_exists(pid));
  // The slot is empty now; it is the closing flag that refuses, with the same message.
  EXPECT_EQ(f.d.error("mlx_serve_start", {{"model", "org/m"}, {"host", ""}, {"port", f.port}, {"pythonPath", ""},
                                          {"engine", ""}, {"extraArgs", ""}}),
            kBusy);
}

// Run as a program of its own by the next test: starts a server, writes its pid, waits to be
// ended.
TEST(MlxServer, HeldByAnotherProcess) {
  const char* pid_file = std::getenv("ORVANE_TEST_SERVER_PID_FILE");
  if (!pid_file) GTEST_SKIP() << "started by TheServerGoesWithTheApplication";
  Server f;
  f.set("FAKE_SERVER_404S", "all");
  json answer = f.start("org/held");
  // Written under another name and renamed, so that the reader never sees a file without its
  // number.
  testing_support::write_file(std::string(pid_file) + ".tmp", std::to_string(answer["pid"].get<int>()));
  fs::rename(std::string(pid_file) + ".tmp", pid_file);
  std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST(MlxServer, TheServerGoesWithTheApplication) {
  testing_support::TempDir tmp;
  const std::string pid_file = tmp.path() + "/server.pid";
  const pid_t app = ::fork();
  // The child becomes this test program again, limited to one test; the variable makes that test
  // run instead of being skipped.
  if (app == 0) {
    ::setenv("ORVANE_TEST_SERVER_PID_FILE", pid_file.c_str(), 1);
    ::execl("/proc/self/exe", "mlx_test", "--gtest_filter=MlxServer.HeldByAnotherProcess", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int server = 0;
  // Up to 20 s. A missing file leaves `server` at 0, so the loop goes on.
  for (int i = 0; i < 400 && !server; ++i) {
    std::ifstream in(pid_file);
    if (!(in >> server)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GT(server, 0) << "the other process started no server";
  EXPECT_TRUE(process_exists(server));
  ::kill(app, SIGTERM);
  // SIGTERM ends that process without running destructors, so end_servers is not called there;
  // what ends the server is the parent-death signal set at its spawn.
  int status = 0;
  ::waitpid(app, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(gone(server)) << "the server outlived the application";
}

TEST(MlxServer, HttpGetStatusAgainstRawSockets) {
  enum class Peer { Answer, SlowAccept, CloseAtOnce };
  struct Case {
    std::string name;
    Peer peer;
    std::string reply;
    std::optional<std::uint16_t> status;
  };
  // "2OO" is written with letters, and 70000 has five digits but does not fit 16 bits. A line feed
  // alone ends the first line too.
  const std::vector<Case> cases = {
      {"200", Peer::Answer, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 200},
      {"404", Peer::Answer, "HTTP/1.1 404 Not Found\r\n\r\n", 404},
      {"bare line feed", Peer::Answer, "HTTP/1.0 503 Busy\n", 503},
      {"garbage first line", Peer::Answer, "garbage\r\n\r\n", std::nullopt},
      {"not a number", Peer::Answer, "HTTP/1.1 2OO OK\r\n", std::nullopt},
      {"beyond 16 bits", Peer::Answer, "HTTP/1.1 70000 OK\r\n", std::nullopt},
      {"slow accept", Peer::SlowAccept, "", std::nullopt},
      {"immediate close", Peer::CloseAtOnce, "", std::nullopt},
  };
  for (const auto& c : cases) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t size = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size);
    ::listen(listener, 4);
    std::string request;
    std::thread peer([&] {
      // The kernel completes the connection without an accept, so connecting and sending succeed
      // and the 1.5 s receive timeout gives the empty result.
      if (c.peer == Peer::SlowAccept) return;  // the connection waits in the backlog
      int fd = ::accept(listener, nullptr, nullptr);
      if (c.peer == Peer::Answer) {
        char buffer[1024];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) request.assign(buffer, static_cast<std::size_t>(n));
        ::send(fd, c.reply.data(), c.reply.size(), MSG_NOSIGNAL);
      }
      ::close(fd);
    });
    EXPECT_EQ(mlx::http_get_status(" ", ntohs(addr.sin_port), "/v1/models"), c.status) << c.name;
    // The peer thread writes `request`, so it may be read only after this join.
    peer.join();
    ::close(listener);
    if (c.peer == Peer::Answer) {
      EXPECT_EQ(request, "GET /v1/models HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n") << c.name;
    }
  }
  EXPECT_EQ(mlx::http_get_status("127.0.0.1", free_port(), "/v1/models"), std::nullopt);
}

}  // namespace
}  // namespace orvane::mlx_testing
