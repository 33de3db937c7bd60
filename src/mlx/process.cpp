/*
 * Finds the programs and folders the local-model commands depend on, and runs one child program
 * while passing its standard error on as progress. The look-ups prefer what MlxPlaces sets, then
 * fall back to the running system, and answer with an empty path or none when nothing is found. A
 * step run by run_streamed has its standard output emptied on a second thread while the calling
 * thread splits standard error into lines, then trims, shortens and reports them. Both pipes must
 * be read at the same time, and the exit status is judged only after standard error has ended.
 */
#include "mlx/process.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "lib/child.hpp"
#include "lib/context.hpp"
#include "lib/os_error.hpp"
#include "lib/process.hpp"
#include "workspace/paths.hpp"

namespace orvane::mlx {

namespace fs = std::filesystem;

std::vector<std::string> tool_environment(const MlxPlaces& places) { return changed_environment(places.env); }

fs::path tool_dir(const MlxPlaces& places) {
  if (!places.tool_dir.empty()) return places.tool_dir;
  std::error_code ec;
  // On Linux this link names the running executable. If it cannot be read, the empty path tells
  // callers that the folder is unknown.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

std::optional<std::string> resolve_uv(const MlxPlaces& places) {
  fs::path dir = tool_dir(places);
  // With an empty folder, `dir / "uv"` would be the relative path "uv" and would match a file in
  // the working directory.
  if (!dir.empty()) {
    std::error_code ec;
    fs::path beside = dir / "uv";
    if (fs::is_regular_file(beside, ec)) return workspace::utf8_lossy(beside.string());
  }
  // Returns the bare name, to be looked up on PATH again at the start. The environment searched is
  // the one that provisioning hands to its steps.
  if (program_on_path("uv", tool_environment(places))) return "uv";
  return std::nullopt;
}

// Takes over the descriptor: the caller must neither use nor close it afterwards.
void drain_stream(int fd) {
  char buffer[2048];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) continue;
    // A signal may interrupt the read before any data arrives; stopping here would leave the pipe
    // unread and could block the writer.
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(fd);
}

std::optional<fs::path> mlx_runtime_dir(const MlxPlaces& places) {
  if (!places.data_dir.empty()) return places.data_dir / "mlx-runtime";
  // A data folder that cannot be determined becomes none here, so callers need no handler of their
  // own.
  try {
    return app_data_dir(ORVANE_BUNDLE_ID) / "mlx-runtime";
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<fs::path> mlx_runtime_python(const MlxPlaces& places) {
  auto dir = mlx_runtime_dir(places);
  if (!dir) return std::nullopt;
  fs::path python = *dir / "venv" / "bin" / "python";
  std::error_code ec;
  // The error code overload keeps a missing folder or a denied access from throwing; both count as
  // not provisioned.
  if (!fs::is_regular_file(python, ec)) return std::nullopt;
  return python;
}

// Takes the raw status from wait. The exit code may be read from it only when WIFEXITED holds:
// code 3 gives "Some(3)", a kill by signal gives "None".
std::string exit_text(int wait_status) {
  if (WIFEXITED(wait_status)) return "Some(" + std::to_string(WEXITSTATUS(wait_status)) + ")";
  return "None";
}

// A line may be spread over several calls: feeding "50%\r60" and then "%\n" reports "50%" and
// "60%". CR LF reports an extra empty line. The view handed to `line` points into `pending`, which
// is cleared right after, so a callback must copy what it wants to keep.
void LineSplitter::feed(std::string_view bytes, const std::function<void(std::string_view)>& line) {
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      line(pending);
      pending.clear();
    } else {
      pending.push_back(c);
    }
  }
}

std::string trimmed_text(std::string_view bytes) {
  std::string text = workspace::utf8_lossy(bytes);
  const char* space = " \t\n\r\f\v";
  auto begin = text.find_first_not_of(space);
  // Nothing but white space gives an empty text, which run_streamed does not report.
  if (begin == std::string::npos) return {};
  auto end = text.find_last_not_of(space);
  return text.substr(begin, end - begin + 1);
}

std::string first_chars(std::string_view text, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted. The cut falls where
    // character n+1 begins, so no character is split: "가나" with n = 1 is cut at byte 3, after the
    // whole first character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == n) return std::string(text.substr(0, i));
    ++chars;
  }
  return std::string(text);
}

std::optional<std::string> run_streamed(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                        const std::string& label,
                                        const std::function<void(const std::string&)>& progress) {
  progress(label + "\u2026");
  std::optional<PipedChild> started;
  try {
    // A failed start becomes the step's message instead of an exception, so callers have one way
    // to handle failure.
    started.emplace(spawn_piped({.argv = argv, .env = env}));
  } catch (const std::exception& e) {
    return label + " 실행 실패: " + e.what();
  }
  PipedChild& child = *started;
  ::close(child.in);
  child.in = -1;
  // Standard output needs a reader of its own: if its pipe filled up, the child would block and
  // might never close standard error, and the loop below would wait forever. The thread now owns
  // the descriptor, hence the -1 that follows.
  std::thread drain(drain_stream, child.out);
  child.out = -1;
  LineSplitter lines;
  char buffer[2048];
  for (;;) {
    ssize_t n = ::read(child.err, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)), [&](std::string_view bytes) {
      std::string text = trimmed_text(bytes);
      if (!text.empty()) progress(label + ": " + first_chars(text, 160));
    });
  }
  auto status = child.process->wait();
  // Saved at once, because the join and the calls after it may change errno.
  int wait_errno = errno;
  drain.join();
  if (!status) return label + " 대기 실패: " + os_error_text(wait_errno ? wait_errno : ECHILD);
  // WIFEXITED is tested first because the exit code means something only then; an end by signal
  // counts as failure too.
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return label + " 실패 (exit " + exit_text(*status) + ")";
  return std::nullopt;
}

}  // namespace orvane::mlx
