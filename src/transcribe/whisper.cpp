/*
 * Turns an audio file into text by running two child programs in turn: a converter that writes a
 * temporary WAV, then whisper-cli reading it with a ggml model. The program and the model are both
 * looked up before any conversion, so a missing one fails without that cost. Failures of either
 * child surface as Failure, carrying text taken from its error output or from the exception
 * caught. The environment read from the places steers the program, model and converter lookups
 * alike.
 */
#include "transcribe/whisper.hpp"

#include <algorithm>
#include <vector>

#include "agent/login_env.hpp"
#include "lib/context.hpp"
#include "lib/process.hpp"
#include "transcribe/audio.hpp"
#include "workspace/paths.hpp"

namespace orvane::transcribe {

namespace fs = std::filesystem;

namespace {

bool valid_utf8(const std::string& text) { return workspace::utf8_lossy(text) == text; }

// whisper-cli's path: on PATH, else in a tool folder; none when neither has it.
std::optional<std::string> find_whisper_cli(const TranscribePlaces& places, const std::vector<std::string>& env) {
  if (program_on_path("whisper-cli", env)) return find_program("whisper-cli", environment_entry(env, "PATH").value_or(""));
  const auto dirs = places.tool_dirs ? *places.tool_dirs : agent::extra_bin_dirs();
  // The lookup hands back the bare name when no folder has the program, so an unchanged result is
  // read as not found.
  std::string found = agent::detail::resolve_in(dirs, "whisper-cli");
  if (found != "whisper-cli") return found;
  return std::nullopt;
}

ProcessOptions child_options(const TranscribePlaces& places) {
  ProcessOptions options;
  options.env = places.env;
  return options;
}

}  // namespace

std::optional<fs::path> first_model_in(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return std::nullopt;
  std::vector<fs::path> candidates;
  // An error while advancing ends the listing but keeps the candidates gathered so far; an error
  // on one entry skips just that entry.
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code entry_ec;
    const fs::path& path = it->path();
    if (!fs::is_regular_file(path, entry_ec) || entry_ec) continue;
    if (path.extension() != ".bin") continue;
    const std::string name = path.filename().string();
    if (!valid_utf8(name) || name.size() < 4 || !name.starts_with("ggml")) continue;
    candidates.push_back(path);
  }
  // Directory order is unspecified, so sorting makes the choice repeatable. With ggml-base.bin and
  // ggml-large-v3.bin the second is chosen; with ggml-base.bin and ggml-small.bin, the first.
  std::sort(candidates.begin(), candidates.end());
  for (const auto& candidate : candidates)
    if (lower(candidate.string()).find("large") != std::string::npos) return candidate;
  if (candidates.empty()) return std::nullopt;
  return candidates.front();
}

std::optional<fs::path> whisper_model(const TranscribePlaces& places) {
  const auto env = environment(places);
  std::error_code ec;
  // A value that names no regular file is passed over without an error, and the search goes on in
  // the folders.
  if (auto chosen = environment_entry(env, "ORVANE_WHISPER_MODEL"); chosen && !chosen->empty() && fs::is_regular_file(*chosen, ec))
    return fs::path(*chosen);
  std::optional<fs::path> data = places.data_dir.empty() ? std::nullopt : std::optional<fs::path>(places.data_dir);
  if (!data) {
    // Failing to find the app data folder is not fatal: `data` stays empty and the shared folder
    // is still tried.
    try {
      data = app_data_dir(ORVANE_BUNDLE_ID);
    } catch (const std::exception&) {
    }
  }
  if (data)
    if (auto model = first_model_in(*data / "whisper")) return model;
  std::optional<fs::path> shared;
  // A relative or empty XDG_DATA_HOME counts as unset, which leads to the HOME default.
  if (auto xdg = environment_entry(env, "XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/')
    shared = fs::path(*xdg);
  else if (auto home = environment_entry(env, "HOME"); home && !home->empty())
    shared = fs::path(*home) / ".local" / "share";
  if (shared)
    if (auto model = first_model_in(*shared / "orvane" / "whisper")) return model;
  return std::nullopt;
}

std::string transcribe_whisper(const TranscribePlaces& places, const std::string& root, const std::string& rel_path) {
  const fs::path audio = resolve(root, rel_path);
  const auto env = environment(places);
  const auto cli = find_whisper_cli(places, env);
  if (!cli) throw Failure(kNoWhisperCli);
  const auto model = whisper_model(places);
  if (!model) throw Failure(kNoWhisperModel);

  ScratchFile wav(env, "orvane-whisper", ".wav");
  std::string converter;
  const auto convert = converter_command(audio, wav.path().string(), false, env, converter);
  ProcessOutput converted;
  try {
    converted = run_process(convert, child_options(places));
  } catch (const std::exception& e) {
    throw Failure(e.what());
  }
  std::error_code ec;
  // A zero exit alone is not enough: the WAV must also exist before whisper-cli is given its path.
  if (!converted.success() || !fs::is_regular_file(wav.path(), ec)) {
    wav.remove();
    throw Failure(conversion_failure(converter, converted.err));
  }
  ProcessOutput run;
  try {
    run = run_process({*cli, "-m", workspace::utf8_lossy(model->string()), "-f", wav.path().string(), "-nt", "-l", "auto"},
                      child_options(places));
  } catch (const std::exception& e) {
    wav.remove();
    throw Failure(e.what());
  }
  // Removed before the exit status is looked at, so a failed transcription leaves no WAV either.
  wav.remove();
  if (!run.success()) throw Failure("whisper-cli 전사 실패: " + trimmed_text(run.err));
  return trimmed_text(run.out);
}

}  // namespace orvane::transcribe
