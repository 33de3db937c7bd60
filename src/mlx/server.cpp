/*
 * Runs one model server as a child process and reports its life as events. serve_start reserves
 * the slot, spawns the interpreter and leaves two threads behind: readiness probes with
 * http_get_status until the server answers 200, watch waits for the process to end. They share
 * MlxState under its mutex, and compare their server's pointer with the slot to learn whether it
 * is still current. serve_stop empties the slot at once, while the process stays in live_servers
 * until watch has seen it end; end_servers works from that list.
 */
#include "mlx/server.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "lib/os_error.hpp"
#include "mlx/process.hpp"
#include "workspace/paths.hpp"

namespace orvane {

// The server threads hold references to this state, so they have to be joined before its members
// go.
MlxState::~MlxState() { mlx::end_servers(*this); }

namespace mlx {

namespace {

using nlohmann::ordered_json;
using namespace std::chrono_literals;

// With the 500 ms pause this makes 1,800 s, or 30 minutes, of waiting, plus the time the probes
// take.
constexpr int kReadinessRounds = 3600;
constexpr auto kReadinessPause = 500ms;
constexpr auto kExitGrace = 3s;
const char* const kSpace = " \t\n\r\f\v";

std::string trim(const std::string& text) {
  auto begin = text.find_first_not_of(kSpace);
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(kSpace) - begin + 1);
}

// Whether `server` still holds the slot.
bool holds_slot(const MlxState& state, const std::shared_ptr<ModelServer>& server) { return state.server == server; }

// A probe can block for seconds, so it runs without the lock, and the slot is checked again
// afterwards: a stop during the probe would otherwise be followed by a late "running".
void readiness(MlxState& state, EventSink& events, std::shared_ptr<ModelServer> server, std::string host, pid_t pid) {
  for (int round = 0; round < kReadinessRounds; ++round) {
    {
      std::lock_guard lock(state.mutex);
      if (state.closing || !holds_slot(state, server)) return;
    }
    const auto status = http_get_status(host, server->port, "/v1/models");
    std::unique_lock lock(state.mutex);
    if (state.closing || !holds_slot(state, server)) return;
    if (status == 200) {
      // Sent under the lock: the watcher's event, which empties the slot first, comes after.
      events.emit_ordered(kServerEvent, {{"state", "running"},
                                         {"model", server->model},
                                         {"port", server->port},
                                         {"pid", pid},
                                         {"message", "서버 실행 중"}});
      return;
    }
    // Waiting on the condition instead of sleeping lets a stop or the exit end this thread without
    // sitting out the pause.
    state.server_changed.wait_for(lock, kReadinessPause,
                                  [&] { return state.closing || !holds_slot(state, server); });
  }
}

void watch(MlxState& state, EventSink& events, std::shared_ptr<ModelServer> server,
           std::shared_ptr<ChildProcess> process) {
  const auto status = process->wait();
  const int wait_errno = errno;
  ordered_json payload;
  if (!status)
    payload = {{"state", "error"},
               {"model", server->model},
               {"port", server->port},
               {"message", "서버 프로세스 오류: " + os_error_text(wait_errno ? wait_errno : ECHILD)}};
  else if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
    payload = {{"state", "stopped"}, {"model", server->model}, {"port", server->port}, {"message", "서버가 종료되었습니다."}};
  else
    payload = {{"state", "error"},
               {"model", server->model},
               {"port", server->port},
               {"message", "서버가 비정상 종료되었습니다 (exit " + exit_text(*status) + ")."}};
  std::lock_guard lock(state.mutex);
  // After a stop the slot may already belong to a newer server, which must stay; live_servers
  // loses this one in either case.
  if (holds_slot(state, server)) state.server.reset();
  std::erase(state.live_servers, server);
  state.server_changed.notify_all();
  events.emit_ordered(kServerEvent, payload);
}

}  // namespace

std::vector<std::string> server_arguments(const ServeRequest& request) {
  std::vector<std::string> args;
  if (request.engine == "vlm")
    args = {"-m", "mlx_vlm.server"};
  else
    args = {"-m", "mlx_lm", "server"};
  args.insert(args.end(), {"--host", trim(request.host), "--port", std::to_string(request.port), "--model",
                           trim(request.model)});
  const std::string& extra = request.extra_args;
  for (std::size_t at = extra.find_first_not_of(kSpace); at != std::string::npos;
       at = extra.find_first_not_of(kSpace, at)) {
    // The last word has no space after it, so npos is cut to the size. For "--a 1" the first word
    // is [0, 3) and the second [4, 5); the search from 5 then finds nothing and ends the loop.
    // Quotes have no special meaning.
    const std::size_t end = std::min(extra.find_first_of(kSpace, at), extra.size());
    args.push_back(extra.substr(at, end - at));
    at = end;
  }
  return args;
}

ordered_json serve_start(MlxState& state, EventSink& events, const ServeRequest& request) {
  if (trim(request.model).empty()) throw std::runtime_error("실행할 모델이 지정되지 않았습니다.");
  auto server = std::make_shared<ModelServer>();
  server->model = request.model;
  server->port = request.port;
  {
    std::lock_guard lock(state.mutex);
    if (state.server || state.closing) throw std::runtime_error("이미 MLX 서버가 실행 중입니다. 먼저 중지하세요.");
    state.server = server;  // reserved: a second start is refused from here on
  }
  // The slot is checked because a stop during the spawn may have emptied it and another start
  // taken it.
  auto release = [&] {
    std::lock_guard lock(state.mutex);
    if (holds_slot(state, server)) state.server.reset();
    state.server_changed.notify_all();
  };

  std::string python = trim(request.python_path);
  if (python.empty()) {
    if (auto runtime = mlx_runtime_python(state.places))
      python = workspace::utf8_lossy(runtime->string());
    else
      python = "python3";
  }
  std::vector<std::string> argv = {python};
  for (auto& arg : server_arguments(request)) argv.push_back(std::move(arg));

  std::optional<PipedChild> started;
  try {
    started.emplace(spawn_piped({.argv = argv, .env = tool_environment(state.places), .parent_death_signal = SIGKILL}));
  } catch (const std::exception& e) {
    release();
    throw std::runtime_error("MLX 서버를 시작할 수 없습니다 (‘" + python + "’ 확인): " + e.what());
  }
  PipedChild& child = *started;
  ::close(child.in);
  child.in = -1;
  const pid_t pid = child.process->pid();
  try {
    // An unread pipe would fill up and block the server in its writes.
    std::thread(drain_stream, child.out).detach();
    child.out = -1;
    std::thread(drain_stream, child.err).detach();
    child.err = -1;
    // Publishing the process and reading stop_requested share one lock hold. A stop therefore
    // either comes first and leaves the flag for the check below, or comes later and finds the
    // process to signal.
    std::lock_guard lock(state.mutex);
    server->process = child.process;
    state.live_servers.push_back(server);
    // Started even for a server already stopped, since only the watcher takes it out of
    // live_servers.
    state.server_threads.emplace_back(watch, std::ref(state), std::ref(events), server, child.process);
    if (server->stop_requested || state.closing) {
      // Stopped (or the application ended) while the process was starting.
      child.process->signal(SIGTERM);
    } else {
      state.server_threads.emplace_back(readiness, std::ref(state), std::ref(events), server, request.host, pid);
    }
  } catch (...) {
    // The lock taken in the try block is already released here, so release can take it again.
    child.process->signal(SIGKILL);
    release();
    throw;
  }
  return {{"state", "starting"},
          {"model", request.model},
          {"port", request.port},
          {"pid", pid},
          {"message", "서버를 시작하는 중입니다… (모델 로딩에 수 분이 걸릴 수 있습니다)"}};
}

void serve_stop(MlxState& state) {
  std::lock_guard lock(state.mutex);
  std::shared_ptr<ModelServer> server = std::move(state.server);
  state.server.reset();
  if (!server) return;
  server->stop_requested = true;
  // No process yet means that serve_start is still spawning; it will see stop_requested and
  // signal. Nothing waits here, so a new start is accepted while the old server may still be
  // shutting down.
  if (server->process) server->process->signal(SIGTERM);
  state.server_changed.notify_all();
}

ordered_json serve_status(MlxState& state) {
  std::lock_guard lock(state.mutex);
  if (!state.server) return {{"state", "stopped"}};
  ordered_json status = {{"state", "running"}, {"model", state.server->model}, {"port", state.server->port}};
  if (state.server->process) status["pid"] = state.server->process->pid();
  return status;
}

void end_servers(MlxState& state) {
  std::vector<std::thread> threads;
  {
    std::unique_lock lock(state.mutex);
    state.closing = true;
    state.server.reset();
    // Takes in servers stopped earlier whose process is still running, which the slot no longer
    // shows.
    for (const auto& server : state.live_servers) server->process->signal(SIGTERM);
    state.server_changed.notify_all();
    // The wait gives up the mutex, which the watchers need to take their servers off the list.
    if (!state.server_changed.wait_for(lock, kExitGrace, [&] { return state.live_servers.empty(); }))
      for (const auto& server : state.live_servers) server->process->signal(SIGKILL);
    // Joined after the lock is released, because a watcher needs the mutex to finish. A second
    // call finds the list empty.
    threads.swap(state.server_threads);
  }
  for (auto& thread : threads)
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}

std::optional<std::uint16_t> http_get_status(const std::string& host_text, std::uint16_t port,
                                             const std::string& path) {
  std::string host = trim(host_text);
  if (host.empty()) host = "127.0.0.1";
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return std::nullopt;
  struct Cleanup {
    addrinfo* list;
    int fd = -1;
    ~Cleanup() {
      if (fd >= 0) ::close(fd);
      ::freeaddrinfo(list);
    }
  } cleanup{found};
  const addrinfo& first = *found;
  // Non-blocking, so that the poll below can bound the time the connect takes.
  const int fd = ::socket(first.ai_family, first.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, first.ai_protocol);
  if (fd < 0) return std::nullopt;
  cleanup.fd = fd;
  if (::connect(fd, first.ai_addr, first.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return std::nullopt;
    pollfd waiting{fd, POLLOUT, 0};
    int ready;
    do {
      ready = ::poll(&waiting, 1, 800);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return std::nullopt;
    // poll also reports a failed connect as ready; a refused connection shows up only here.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return std::nullopt;
  }
  // Blocking again, because the two timeouts below act on blocking calls only.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return std::nullopt;
  const timeval receive{1, 500000}, send{0, 800000};
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) != 0)
    return std::nullopt;
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
  for (std::size_t at = 0; at < request.size();) {
    const ssize_t n = ::send(fd, request.data() + at, request.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    at += static_cast<std::size_t>(n);
  }
  char buffer[256];
  ssize_t n;
  do {
    n = ::recv(fd, buffer, sizeof buffer, 0);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return std::nullopt;
  std::string text = workspace::utf8_lossy(std::string_view(buffer, static_cast<std::size_t>(n)));
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The second word: the status code.
  auto word = line.find_first_not_of(kSpace);
  if (word == std::string::npos) return std::nullopt;
  // With one word only, as in "garbage", both searches give npos and the answer is none. "HTTP/1.1
  // 404 Not Found" gives a word start of 9 and an end of 12, hence "404".
  word = line.find_first_not_of(kSpace, line.find_first_of(kSpace, word));
  if (word == std::string::npos) return std::nullopt;
  const std::string code = line.substr(word, line.find_first_of(kSpace, word) - word);
  // Five digits at most keep stoul from overflowing; 70000 gets past this line and is refused by
  // the range check.
  if (code.empty() || code.size() > 5 || code.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const unsigned long value = std::stoul(code);
  if (value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace mlx
}  // namespace orvane
