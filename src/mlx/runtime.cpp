/*
 * Reports the state of the private Python runtime and builds it with uv in the background.
 * runtime_provision checks what it can at once and throws to the caller, then claims
 * `provisioning` and hands the work to a detached thread, whose later failures are sent as events
 * instead. That thread makes the folder, reads the package list, creates the virtual environment
 * and installs into it, stopping at the first failure. Whoever holds the flag must clear it on the
 * way out, and the thread does so before it sends its final event.
 */
#include "mlx/runtime.hpp"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "lib/os_error.hpp"
#include "lib/process.hpp"
#include "mlx/process.hpp"
#include "workspace/paths.hpp"

namespace orvane::mlx {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

std::string uv_install_url(const std::vector<std::string>& env) {
  auto value = environment_entry(env, "ORVANE_UV_INSTALL_URL");
  if (value && value->starts_with("https://") && value->size() > 8) return *value;
  return "https://docs.astral.sh/uv";
}

// The ordered type keeps the keys in the order written at the call.
void send(EventSink& events, ordered_json payload) { events.emit_ordered(kProvisionEvent, payload); }

// Answers yes only if nvidia-smi succeeds and prints a line starting with "GPU ". A missing
// program, a failing exit code, an exception or a list without such a line all mean no, which
// leads to the CPU package list.
bool has_nvidia_gpu(const std::vector<std::string>& env) {
  if (!program_on_path("nvidia-smi", env)) return false;
  try {
    ProcessOptions options;
    if (auto path = environment_entry(env, "PATH")) options.env.emplace_back("PATH", *path);
    // Keeps a hanging nvidia-smi from holding up the choice of the package list without end.
    options.time_limit = std::chrono::seconds(10);
    auto out = run_process({"nvidia-smi", "-L"}, options);
    if (!out.success()) return false;
    std::istringstream lines(out.out);
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("GPU ")) return true;
  } catch (const std::exception&) {
  }
  return false;
}

// The paths and `uv` are taken by value because the caller returns while this runs. `state` and
// `events` are references and have to outlive the detached thread.
void provision_thread(MlxState& state, EventSink& events, fs::path venv, fs::path python, fs::path runtime_dir,
                      std::string uv) {
  // The flag goes down before the event, so a listener that reacts to the error by provisioning
  // again is not refused.
  auto fail = [&](const std::string& error) {
    state.provisioning.store(false);
    send(events, {{"state", "error"}, {"error", error}});
  };
  try {
    workspace::create_dir_all(runtime_dir.string());
  } catch (const OsError& e) {
    fail(std::string("디렉터리 생성 실패: ") + e.what());
    return;
  }
  const auto env = tool_environment(state.places);
  const fs::path requirements = requirements_file(state.places);
  std::string listed;
  {
    // Reading the list before uv runs lets a missing file fail while no environment has been made;
    // the text is also needed below to look for hashes.
    std::ifstream in(requirements, std::ios::binary);
    if (!in) {
      fail("MLX 패키지 목록을 읽을 수 없습니다: " + workspace::utf8_lossy(requirements.string()));
      return;
    }
    listed.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto progress = [&](const std::string& message) {
    send(events, {{"state", "installing"}, {"message", message}});
  };
  const std::string venv_text = workspace::utf8_lossy(venv.string());
  const std::string python_text = workspace::utf8_lossy(python.string());
  // This has to come first: the install step names the python inside the environment that is
  // created here.
  if (auto error = run_streamed({uv, "venv", "--python", "3.12", venv_text}, env, "Python 3.12 venv 생성", progress)) {
    fail(*error);
    return;
  }
  std::vector<std::string> install = {uv, "pip", "install", "--python", python_text, "-r",
                                      workspace::utf8_lossy(requirements.string())};
  // With this option uv refuses a package that has no hash, so it is added only when the list
  // carries hashes.
  if (listed.find("--hash=") != std::string::npos) install.push_back("--require-hashes");
  if (auto error = run_streamed(install, env, "MLX 엔진(mlx-lm + mlx-vlm) 설치", progress)) {
    fail(*error);
    return;
  }
  // Cleared before "done" for the same reason as in `fail`: whoever hears the event may provision
  // again at once.
  state.provisioning.store(false);
  send(events, {{"state", "done"}, {"message", "MLX 런타임 설치 완료"}, {"pythonPath", python_text}});
}

}  // namespace

// A chosen path is returned without a look at the file; provision_thread finds out when it opens
// it. Without a setting this may run nvidia-smi and so take up to its time limit.
fs::path requirements_file(const MlxPlaces& places) {
  const auto env = tool_environment(places);
  if (auto chosen = environment_entry(env, "ORVANE_MLX_REQUIREMENTS"); chosen && !chosen->empty()) return *chosen;
  return tool_dir(places) / (has_nvidia_gpu(env) ? "mlx-requirements-cuda12.txt" : "mlx-requirements-cpu.txt");
}

// The two optional keys do not depend on each other: an environment made earlier still gives
// `pythonPath` when uv has since gone, and then `message` is there as well.
nlohmann::json runtime_status(const MlxState& state) {
  nlohmann::json status;
  bool uv = resolve_uv(state.places).has_value();
  status["uvAvailable"] = uv;
  auto python = mlx_runtime_python(state.places);
  status["provisioned"] = python.has_value();
  if (python) status["pythonPath"] = workspace::utf8_lossy(python->string());
  if (!uv)
    status["message"] = "‘uv’ 를 찾을 수 없습니다 — " + uv_install_url(tool_environment(state.places)) +
                        " 설치 후 런타임을 설치하세요.";
  return status;
}

void runtime_provision(MlxState& state, EventSink& events) {
  auto uv = resolve_uv(state.places);
  if (!uv)
    throw std::runtime_error("‘uv’ 를 찾을 수 없습니다 — " + uv_install_url(tool_environment(state.places)) +
                             " 설치가 필요합니다.");
  // The exchange tests and sets in one step, so of two calls at the same moment only one sees
  // false. It comes after the uv check, whose exception therefore leaves the flag untouched; from
  // here on a failure must clear it.
  if (state.provisioning.exchange(true)) throw std::runtime_error("이미 런타임을 설치 중입니다.");
  auto runtime_dir = mlx_runtime_dir(state.places);
  if (!runtime_dir) {
    state.provisioning.store(false);
    throw std::runtime_error("앱 데이터 경로를 확인할 수 없습니다.");
  }
  fs::path venv = *runtime_dir / "venv";
  fs::path python = venv / "bin" / "python";
  try {
    // std::thread copies its arguments, so the two shared objects are wrapped in std::ref to reach
    // the thread as references.
    std::thread(provision_thread, std::ref(state), std::ref(events), venv, python, *runtime_dir, *uv).detach();
  } catch (...) {
    // Starting a thread can fail with an exception. No thread would then clear the flag, and later
    // calls would be refused for good.
    state.provisioning.store(false);
    throw;
  }
}

}  // namespace orvane::mlx
