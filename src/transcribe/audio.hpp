// The steps both transcriptions share: the audio file of a workspace, the tool look-ups, the
// private scratch file, and the conversion to 16 kHz mono signed 16-bit little-endian audio by
// ffmpeg, else sox. Children run from argument lists (never a shell).
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/process.hpp"
#include "transcribe/state.hpp"

namespace orvane::transcribe {

// A failure whose message is the command's error as it stands.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "<root>/<rel_path>" when it is a regular file (links followed); throws Failure with "invalid
// path: must be relative", "invalid path: parent-dir traversal not allowed" or "audio file does
// not exist: <rel_path>".
std::filesystem::path resolve(const std::string& root, const std::string& rel_path);

// This process's environment with the places' changes applied ("NAME=value" texts).
std::vector<std::string> environment(const TranscribePlaces& places);

// The folder a killed run can leave nothing readable in: "$XDG_RUNTIME_DIR/orvane" (0700, ours),
// else a new 0700 folder "orvane-transcribe-XXXXXX" in the system temporary folder, removed with
// the file. A file of its own there, made exclusively; removed (and the folder, when it is one of
// ours) at destruction.
class ScratchFile {
 public:
  // Throws Failure with the system error text when nothing can be made.
  ScratchFile(const std::vector<std::string>& env, const std::string& prefix, const std::string& suffix);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void remove();

 private:
  std::filesystem::path path_;
  std::filesystem::path own_dir_;
};

// The converter's argument list writing `out` ("-" for standard output: raw samples; a file:
// WAV), by availability: ffmpeg, else sox. `name` is set to the converter's name.
std::vector<std::string> converter_command(const std::filesystem::path& audio, const std::string& out, bool raw,
                                           const std::vector<std::string>& env, std::string& name);

// "<name> 오디오 변환 실패: <stderr trimmed>".
std::string conversion_failure(const std::string& name, const std::string& err);

// Lossy UTF-8 of `bytes`, white space trimmed at both ends.
std::string trimmed_text(const std::string& bytes);

// The text with ASCII letters lower-cased (file names and language tags; other bytes kept).
std::string lower(std::string text);

}  // namespace orvane::transcribe
