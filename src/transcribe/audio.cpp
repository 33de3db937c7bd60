/*
 * Prepares audio for transcription: it checks the requested path, makes a scratch file and builds
 * the command that converts the audio. The functions here only build the converter's argument list
 * and failure text; running it is left to the caller. Failures of the path check and the scratch
 * file are thrown as Failure, whose text is the final message.
 */
#include "transcribe/audio.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "lib/child.hpp"
#include "lib/os_error.hpp"
#include "lib/process.hpp"
#include "terminal/ssh_handoff.hpp"
#include "workspace/paths.hpp"

namespace orvane::transcribe {

namespace fs = std::filesystem;

fs::path resolve(const std::string& root, const std::string& rel_path) {
  const fs::path rel(rel_path);
  // Joining an absolute path would discard root altogether, so it is refused before the join.
  if (rel.is_absolute()) throw Failure("invalid path: must be relative");
  // Compares whole components: "a..b" passes, while "a/../b" is refused even though it would stay
  // under root.
  for (const auto& part : rel)
    if (part == "..") throw Failure("invalid path: parent-dir traversal not allowed");
  fs::path path = fs::path(root) / rel;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw Failure("audio file does not exist: " + rel_path);
  return path;
}

std::vector<std::string> environment(const TranscribePlaces& places) { return changed_environment(places.env); }

ScratchFile::ScratchFile(const std::vector<std::string>& env, const std::string& prefix, const std::string& suffix) {
  std::optional<fs::path> dir;
  if (auto runtime = environment_entry(env, "XDG_RUNTIME_DIR"); runtime && !runtime->empty())
    dir = terminal::private_dir(*runtime);
  if (!dir) {
    std::string temp = environment_entry(env, "TMPDIR").value_or("");
    // A relative TMPDIR would depend on the working directory, so it is passed over like an empty
    // one.
    if (temp.empty() || temp.front() != '/') temp = "/tmp";
    std::string pattern = temp + "/orvane-transcribe-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw Failure(os_error_text(errno));
    own_dir_ = pattern;
    dir = own_dir_;
  }
  std::string pattern = (*dir / (prefix + "-XXXXXX" + suffix)).string();
  // The suffix length tells mkostemps where the X's end: for ".wav" it is 4.
  const int fd = ::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) {
    // rmdir may overwrite errno, so it is saved first. The folder is removed by hand because a
    // throwing constructor never reaches the destructor.
    const int error = errno;
    if (!own_dir_.empty()) ::rmdir(own_dir_.c_str());
    throw Failure(os_error_text(error));
  }
  ::close(fd);
  path_ = pattern;
}

// May be called more than once, since both paths are cleared. The file goes first because rmdir
// takes only an empty folder; own_dir_ is empty when the runtime folder was used, so that one
// stays.
void ScratchFile::remove() {
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
  if (!own_dir_.empty()) ::rmdir(own_dir_.c_str());
  own_dir_.clear();
}

ScratchFile::~ScratchFile() { remove(); }

// sox is the fallback without a look-up of its own here.
std::vector<std::string> converter_command(const fs::path& audio, const std::string& out, bool raw,
                                           const std::vector<std::string>& env, std::string& name) {
  const std::string in = workspace::utf8_lossy(audio.string());
  if (program_on_path("ffmpeg", env)) {
    name = "ffmpeg";
    // -y lets ffmpeg write over an existing file, which a ScratchFile already is.
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", in,
                                     "-ar", "16000", "-ac", "1", "-c:a", "pcm_s16le"};
    // Standard output has no file extension to choose a format by, so raw samples need it named;
    // sox also needs -L for little-endian.
    if (raw) argv.insert(argv.end(), {"-f", "s16le"});
    argv.push_back(out);
    return argv;
  }
  name = "sox";
  std::vector<std::string> argv = {"sox", in};
  if (raw) argv.insert(argv.end(), {"-t", "raw", "-L"});
  argv.insert(argv.end(), {"-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", out});
  return argv;
}

std::string conversion_failure(const std::string& name, const std::string& err) {
  return name + " 오디오 변환 실패: " + trimmed_text(err);
}

// "  a b\n" gives begin 2 and last 4, so 3 characters, "a b"; text of white space alone gives an
// empty string.
std::string trimmed_text(const std::string& bytes) {
  std::string text = workspace::utf8_lossy(bytes);
  const char* space = " \t\n\r\f\v";
  auto begin = text.find_first_not_of(space);
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

std::string lower(std::string text) {
  // Only A to Z change, whatever the locale, so the bytes of multi-byte UTF-8 characters stay
  // intact.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

}  // namespace orvane::transcribe
