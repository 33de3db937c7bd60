/*
 * Downloads Hugging Face models by running an external tool, and lists or deletes what is in the
 * local cache. start_download enters a handle in state.downloads, starts the tool and leaves it to
 * a detached watch thread, which turns the tool's stderr into progress events, waits for its end,
 * takes the handle out and sends one final event. cancel_download only flags the handle and
 * signals the process; watch reports the result. The map and each handle's process are used under
 * state.mutex. Listing and deleting work on the cache folders alone, without that map.
 */
#include "mlx/downloads.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unicode/ucasemap.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "lib/os_error.hpp"
#include "mlx/process.hpp"
#include "workspace/paths.hpp"

namespace orvane::mlx {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// The repository id arrives as sys.argv[1] and is never pasted into the program text, so no
// quoting is needed.
constexpr const char* kSnapshotProgram =
    "import sys; from huggingface_hub import snapshot_download; snapshot_download(sys.argv[1])";

void send(EventSink& events, const ordered_json& payload) { events.emit_ordered(kDownloadEvent, payload); }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// A leading '-' could be taken for an option by the tools, and a leading '.' would let "." and
// ".." through.
bool valid_part(std::string_view part) {
  if (part.empty() || part[0] == '-' || part[0] == '.') return false;
  return std::all_of(part.begin(), part.end(), is_name_char);
}

// Expects only digits and dots, as line_percent cuts them. "12.5" builds 12 and then adds 5 * 0.1;
// an empty run, a lone "." and "1.2.3" give nothing.
std::optional<double> parse_decimal(std::string_view run) {
  std::size_t dots = std::count(run.begin(), run.end(), '.');
  if (dots > 1 || run.size() == dots) return std::nullopt;
  double value = 0, scale = 1;
  bool fraction = false;
  for (char c : run) {
    if (c == '.') {
      fraction = true;
    } else if (fraction) {
      scale /= 10;
      value += (c - '0') * scale;
    } else {
      value = value * 10 + (c - '0');
    }
  }
  return value;
}

void emit_download_line(EventSink& events, const std::string& repo_id, std::string_view bytes) {
  std::string text = trimmed_text(bytes);
  if (text.empty()) return;
  ordered_json payload = {{"repoId", repo_id}, {"state", "downloading"}};
  // Searched in the whole line, before the message is cut to 160, so a percentage further along
  // still counts. The key is left out when there is none.
  if (auto percent = line_percent(text)) payload["percent"] = *percent;
  payload["message"] = first_chars(text, 160);
  send(events, payload);
}

std::string lower(std::string_view text) {
  UErrorCode error = U_ZERO_ERROR;
  UCaseMap* map = ucasemap_open("", 0, &error);
  if (!map || text.empty()) {
    if (map) ucasemap_close(map);
    return std::string(text);
  }
  // Lower-casing can lengthen UTF-8 text, hence the spare room; if ICU still reports a failure,
  // the text is returned as it came.
  std::string out(text.size() * 3 + 16, '\0');
  error = U_ZERO_ERROR;
  auto n = ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                static_cast<int32_t>(text.size()), &error);
  ucasemap_close(map);
  if (U_FAILURE(error)) return std::string(text);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Goes left to right and does not look at inserted text again: "a---b" with "--" to "/" gives
// "a/-b". `from` must not be empty, or the position would never advance.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Adds up regular files without following symbolic links, so the cache's snapshot links do not
// count their blobs a second time. An unreadable entry is skipped; an error in the walk itself
// ends it with the sum so far, 0 for a missing folder.
std::uint64_t tree_size(const fs::path& dir) {
  std::uint64_t total = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    auto status = it->symlink_status(entry_ec);
    if (entry_ec || !fs::is_regular_file(status)) continue;
    auto size = it->file_size(entry_ec);
    if (!entry_ec) total += size;
  }
  return total;
}

void watch(MlxState& state, EventSink& events, std::string repo_id, std::shared_ptr<ModelDownload> handle,
           std::shared_ptr<PipedChild> child) {
  LineSplitter lines;
  char buffer[2048];
  auto line = [&](std::string_view bytes) { emit_download_line(events, repo_id, bytes); };
  for (;;) {
    ssize_t n = ::read(child->err, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)), line);
  }
  // The last output may end without a line break and would otherwise be lost.
  if (!lines.pending.empty()) line(lines.pending);
  auto status = child->process->wait();
  // Saved at once, since later calls may overwrite errno before the error text is made.
  int wait_errno = errno;
  bool canceled = handle->canceled.load();
  {
    std::lock_guard lock(state.mutex);
    auto it = state.downloads.find(repo_id);
    // Removed before the final event goes out, so that a listener who starts the same model again
    // on that event is not refused as already downloading.
    if (it != state.downloads.end() && it->second == handle) state.downloads.erase(it);
  }
  // Tested first because a tool ended by the cancel's SIGTERM would otherwise be reported as a
  // failed download.
  if (canceled) {
    send(events, {{"repoId", repo_id}, {"state", "canceled"}, {"message", "취소됨"}});
  } else if (!status) {
    send(events, {{"repoId", repo_id},
                  {"state", "error"},
                  {"error", "다운로드 프로세스 오류: " + os_error_text(wait_errno ? wait_errno : ECHILD)}});
  } else if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    // Also covers a tool killed by a signal without a cancel; WEXITSTATUS has a meaning only once
    // WIFEXITED holds.
    send(events, {{"repoId", repo_id}, {"state", "error"}, {"error", "다운로드 실패 (exit " + exit_text(*status) + ")"}});
  } else {
    send(events, {{"repoId", repo_id}, {"state", "done"}, {"percent", 100}, {"message", "완료"}});
  }
}

}  // namespace

// Callers pass tool_environment, which the download tools also run with, so both sides resolve the
// same folder. An empty HF_HUB_CACHE or HF_HOME counts as unset; HF_HOME=/data/hf gives
// /data/hf/hub.
fs::path hf_cache_dir(const std::vector<std::string>& env) {
  if (auto cache = environment_entry(env, "HF_HUB_CACHE"); cache && !cache->empty()) return *cache;
  if (auto home = environment_entry(env, "HF_HOME"); home && !home->empty()) return fs::path(*home) / "hub";
  auto home = environment_entry(env, "HOME");
  if (!home) home = environment_entry(env, "USERPROFILE");
  return fs::path(home.value_or(".")) / ".cache" / "huggingface" / "hub";
}

// Splits at the first slash; a second one fails in valid_part, as '/' is no name character.
// "org/model" passes, "model" and "a/b/c" do not.
bool valid_repo_id(std::string_view id) {
  auto slash = id.find('/');
  if (slash == std::string_view::npos) return false;
  return valid_part(id.substr(0, slash)) && valid_part(id.substr(slash + 1));
}

// The last usable percentage wins, as a progress line may hold several: "a 3% b 45.6%" first finds
// 3, then 45.6, and returns 46. Values above 100 are passed over and keep the earlier find.
std::optional<int> line_percent(std::string_view line) {
  std::optional<int> found;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] != '%') continue;
    std::size_t start = i;
    while (start > 0 && ((line[start - 1] >= '0' && line[start - 1] <= '9') || line[start - 1] == '.')) --start;
    auto value = parse_decimal(line.substr(start, i - start));
    if (value && *value >= 0 && *value <= 100) found = static_cast<int>(std::round(*value));
  }
  return found;
}

void start_download(MlxState& state, EventSink& events, const std::string& repo_id) {
  if (!valid_repo_id(repo_id)) throw std::runtime_error("다운로드 프로세스를 시작할 수 없습니다: invalid repository id");
  auto handle = std::make_shared<ModelDownload>();
  {
    std::lock_guard lock(state.mutex);
    if (state.downloads.contains(repo_id)) throw std::runtime_error("이미 다운로드 중입니다: " + repo_id);
    // Entered before the tool is started, so a second request for the same id is refused meanwhile
    // and a cancel already finds the handle.
    state.downloads.emplace(repo_id, handle);
  }
  auto release = [&] {
    std::lock_guard lock(state.mutex);
    auto it = state.downloads.find(repo_id);
    if (it != state.downloads.end() && it->second == handle) state.downloads.erase(it);
  };
  const auto env = tool_environment(state.places);
  std::vector<std::string> argv;
  // The app's own runtime comes first, then the command line tools, then a Python on PATH. "--"
  // ends the options, so the id is read as a plain argument.
  if (auto python = mlx_runtime_python(state.places)) {
    argv = {workspace::utf8_lossy(python->string()), "-c", kSnapshotProgram, repo_id};
  } else if (program_on_path("hf", env)) {
    argv = {"hf", "download", "--", repo_id};
  } else if (program_on_path("huggingface-cli", env)) {
    argv = {"huggingface-cli", "download", "--", repo_id};
  } else if (program_on_path("python3", env) || program_on_path("python", env)) {
    argv = {program_on_path("python3", env) ? "python3" : "python", "-c", kSnapshotProgram, repo_id};
  } else {
    release();
    throw std::runtime_error(
        "HuggingFace 다운로드 도구를 찾을 수 없습니다 — ‘로컬 LLM’ 탭에서 MLX 런타임을 먼저 설치하거나, huggingface_hub 를 "
        "설치하세요.");
  }
  std::shared_ptr<PipedChild> child;
  try {
    child = std::make_shared<PipedChild>(spawn_piped({.argv = argv, .env = env}));
    ::close(child->in);
    child->in = -1;
    // watch reads stderr only, and a pipe that nobody reads fills up and blocks the tool, so
    // stdout gets its own thread, which takes over the descriptor.
    int out = child->out;
    child->out = -1;
    std::thread(drain_stream, out).detach();
    {
      std::lock_guard lock(state.mutex);
      handle->process = child->process;
      // A cancel that came while the tool was starting found no process to signal.
      if (handle->canceled.load()) child->process->signal(SIGTERM);
    }
    // The id, handle and child are copied into the thread, but state and events are references and
    // must outlive it.
    std::thread(watch, std::ref(state), std::ref(events), repo_id, handle, child).detach();
  } catch (const std::exception& e) {
    release();
    throw std::runtime_error(std::string("다운로드 프로세스를 시작할 수 없습니다: ") + e.what());
  }
}

void cancel_download(MlxState& state, const std::string& repo_id) {
  std::lock_guard lock(state.mutex);
  auto it = state.downloads.find(repo_id);
  if (it == state.downloads.end()) throw std::runtime_error("진행 중인 다운로드가 없습니다: " + repo_id);
  // Set before the signal, so watch sees the flag once the process has ended. The entry stays
  // until watch removes it, and a new start of this id is refused until then.
  it->second->canceled.store(true);
  if (it->second->process) it->second->process->signal(SIGTERM);
}

// Reads the folder names on each call; a missing or unreadable cache gives an empty array.
nlohmann::json list_models(const MlxState& state) {
  const fs::path cache = hf_cache_dir(tool_environment(state.places));
  struct Model {
    std::string repo_id, key, path;
    std::uint64_t size;
  };
  std::vector<Model> models;
  std::error_code ec;
  fs::directory_iterator it(cache, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    if (!it->is_directory(entry_ec) || entry_ec) continue;
    std::string name = workspace::utf8_lossy(it->path().filename().string());
    if (!name.starts_with("models--")) continue;
    // Drops the 8 characters of "models--": "models--org--name" becomes "org/name".
    std::string repo_id = replace_all(name.substr(8), "--", "/");
    models.push_back({repo_id, lower(repo_id), workspace::utf8_lossy(it->path().string()), tree_size(it->path())});
  }
  // Sorted by the lower-cased id, so upper and lower case mix; the id itself is shown as it is.
  std::stable_sort(models.begin(), models.end(), [](const Model& a, const Model& b) { return a.key < b.key; });
  nlohmann::json list = nlohmann::json::array();
  for (const auto& m : models) {
    ordered_json row = {{"repoId", m.repo_id}, {"path", m.path}, {"sizeBytes", m.size}};
    list.push_back(nlohmann::json::parse(row.dump()));
  }
  return list;
}

// Reverses the naming list_models reads: "org/name" becomes "models--org--name". With every slash
// replaced, the target is a single folder directly under the cache.
void delete_model(const MlxState& state, const std::string& repo_id) {
  const fs::path target = hf_cache_dir(tool_environment(state.places)) / ("models--" + replace_all(repo_id, "/", "--"));
  std::error_code ec;
  if (!fs::is_directory(target, ec)) throw std::runtime_error("캐시에서 모델을 찾을 수 없습니다: " + repo_id);
  fs::remove_all(target, ec);
  // Part of the folder may already be gone when this is thrown.
  if (ec) throw std::runtime_error("삭제 실패: " + os_error_text(ec.value()));
}

}  // namespace orvane::mlx
