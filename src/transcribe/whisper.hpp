// Transcription by whisper.cpp's command-line program: `whisper-cli` on a 16 kHz mono WAV copy
// of the audio, with the first ggml model found.
//
// whisper-cli is looked for on PATH, then in the tool folders. The model: ORVANE_WHISPER_MODEL
// when it names a regular file, else the first of `<app data>/whisper`, then
// `$XDG_DATA_HOME/orvane/whisper` (default ~/.local/share/orvane/whisper) that has one. The WAV is
// a scratch file of this run alone (see `ScratchFile`), removed whatever the outcome.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "transcribe/state.hpp"

namespace orvane::transcribe {

inline constexpr const char* kNoWhisperCli =
    "whisper-cli(whisper.cpp)를 찾을 수 없습니다 — PATH 나 도구 폴더(~/.local/bin, /usr/local/bin, "
    "/home/linuxbrew/.linuxbrew/bin)에 whisper-cli 를 설치하세요.";
inline constexpr const char* kNoWhisperModel =
    "whisper 모델(ggml-*.bin)을 찾을 수 없습니다 — 모델 파일을 앱 데이터의 `whisper/` 폴더에 두세요.";

// The model of `folder`: among its regular files named "ggml…" (valid UTF-8, at least 4 bytes)
// with the extension exactly "bin", sorted by name, the first whose path holds "large" (in any
// case), else the first; none when there is none or the folder cannot be listed.
std::optional<std::filesystem::path> first_model_in(const std::filesystem::path& folder);

// The model a run uses (see above); none when there is none.
std::optional<std::filesystem::path> whisper_model(const TranscribePlaces& places);

// The transcript of the audio file `rel_path` under `root`; throws Failure with the command's error.
std::string transcribe_whisper(const TranscribePlaces& places, const std::string& root, const std::string& rel_path);

}  // namespace orvane::transcribe
