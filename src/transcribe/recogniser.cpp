/*
 * Turns one recording into text with PocketSphinx, or throws. transcribe_system resolves the path,
 * settles the language and calls decode, which starts a converter child, feeds its piped samples
 * to a decoder and collects one piece of text per utterance, while a second thread empties the
 * child's stderr. Decoder and child belong to a single run; what runs share is the one-time switch
 * that silences the library's log. Builds without the library resolve the path, then fail.
 */
#include "transcribe/recogniser.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "lib/child.hpp"
#include "transcribe/audio.hpp"
#include "workspace/paths.hpp"

#ifdef ORVANE_HAVE_POCKETSPHINX
#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#endif

namespace orvane::transcribe {

namespace fs = std::filesystem;

namespace {

// The BCP 47 form of the locale a run uses: `locale` itself, or for "" the language of LANG.
std::string effective_locale(const std::vector<std::string>& env, const std::string& locale) {
  if (!locale.empty()) return locale;
  std::string lang = environment_entry(env, "LANG").value_or("");
  // "ko_KR.UTF-8" is cut to "ko_KR", and "C.UTF-8" to "C", which the next line takes for US
  // English. With neither mark present both finds give npos and the text stays whole.
  lang = lang.substr(0, std::min(lang.find('.'), lang.find('@')));
  if (lang.empty() || lang == "C" || lang == "POSIX") return "en-US";
  std::replace(lang.begin(), lang.end(), '_', '-');
  return lang;
}

[[maybe_unused]] std::string language_unavailable(const std::string& locale) {
  return "이 언어의 음성 인식을 사용할 수 없습니다 (locale: " + (locale.empty() ? std::string("system") : locale) + ").";
}

bool speaks(const std::string& bcp47) {
  // An explicit locale arrives here as it was given, so "en_US" has to be folded to "en-us";
  // "en-GB" or a plain "en" does not match.
  std::string id = lower(bcp47);
  std::replace(id.begin(), id.end(), '_', '-');
  return id == "en-us";
}

#ifdef ORVANE_HAVE_POCKETSPHINX

constexpr int kStallMs = 120'000;

// Keeps a piece with at least one letter or digit, trimmed.
void keep_piece(std::vector<std::string>& pieces, const char* hyp) {
  if (!hyp) return;
  std::string text = trimmed_text(hyp);
  // Bytes from 0x80 up count as letters so that UTF-8 words survive; a lone "..." is dropped.
  if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) || c >= 0x80; }))
    pieces.push_back(std::move(text));
}

struct Model {
  std::string hmm, lm, dict;
};

std::optional<Model> find_model(const std::vector<std::string>& env) {
  fs::path dir = ORVANE_POCKETSPHINX_MODELDIR "/en-us";
  if (auto chosen = environment_entry(env, "ORVANE_POCKETSPHINX_MODEL"); chosen && !chosen->empty()) dir = *chosen;
  Model model{(dir / "en-us").string(), (dir / "en-us.lm.bin").string(), (dir / "cmudict-en-us.dict").string()};
  std::error_code ec;
  // With the error_code overloads a path that cannot be examined counts as a missing model instead
  // of throwing a filesystem error.
  if (!fs::is_directory(model.hmm, ec) || !fs::is_regular_file(model.lm, ec) || !fs::is_regular_file(model.dict, ec))
    return std::nullopt;
  return model;
}

struct Decoder {
  cmd_ln_t* config = nullptr;
  ps_decoder_t* ps = nullptr;
  ~Decoder() {
    if (ps) ps_free(ps);
    if (config) cmd_ln_free_r(config);
  }
};

// At most eight digits are accepted, which keeps stoi within int; other values fall back to
// kStallMs.
int stall_ms(const std::vector<std::string>& env) {
  // Test-only: a shorter wait for the converter's next audio.
  if (auto ms = environment_entry(env, "ORVANE_TEST_TRANSCRIBE_STALL_MS"); ms && !ms->empty())
    if (ms->find_first_not_of("0123456789") == std::string::npos && ms->size() < 9) return std::stoi(*ms);
  return kStallMs;
}

std::string decode(const std::vector<std::string>& env, const fs::path& audio, const std::string& locale_label) {
  const auto model = find_model(env);
  if (!model) throw Failure(language_unavailable(locale_label));
  static std::once_flag quiet;
  std::call_once(quiet, [] { err_set_logfp(nullptr); });
  Decoder decoder;
  decoder.config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model->hmm.c_str(), "-lm", model->lm.c_str(), "-dict",
                               model->dict.c_str(), nullptr);
  if (decoder.config) decoder.ps = ps_init(decoder.config);
  if (!decoder.ps) throw Failure(language_unavailable(locale_label));

  std::string converter;
  const auto argv = converter_command(audio, "-", true, env, converter);
  std::optional<PipedChild> started;
  try {
    // A spawn error becomes a Failure, the one type transcribe_system catches and prefixes.
    started.emplace(spawn_piped({.argv = argv, .env = env}));
  } catch (const std::exception& e) {
    throw Failure(e.what());
  }
  PipedChild& child = *started;
  ::close(child.in);
  child.in = -1;
  std::string err;
  // Without this thread a converter that fills its stderr pipe would block and stop sending audio.
  // `err` belongs to the thread until the join.
  std::thread errors([&err, fd = child.err] {
    char buffer[4096];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // Past the cap the bytes are still read, to keep the pipe moving, but dropped.
      if (err.size() < 65536) err.append(buffer, static_cast<std::size_t>(n));
    }
  });

  const int stall = stall_ms(env);
  std::vector<std::string> pieces;
  bool stalled = false, in_utterance = false;
  ps_start_utt(decoder.ps);
  std::vector<int16> samples(4096);
  std::size_t held = 0;  // bytes of `samples` filled
  auto* bytes = reinterpret_cast<char*>(samples.data());
  for (;;) {
    pollfd ready{child.out, POLLIN, 0};
    // The wait starts afresh for each chunk, so it limits the converter's silence, not the length
    // of the recording.
    const int got = ::poll(&ready, 1, stall);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) {
      stalled = true;
      break;
    }
    const ssize_t n = ::read(child.out, bytes + held, samples.size() * sizeof(int16) - held);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    held += static_cast<std::size_t>(n);
    // A read may end in mid-sample: 1 byte held plus 4,096 read makes 2,048 samples, and the odd
    // byte moves to the front for the next read.
    const std::size_t whole = held / sizeof(int16);
    ps_process_raw(decoder.ps, samples.data(), whole, FALSE, FALSE);
    const std::size_t rest = held % sizeof(int16);
    if (rest) bytes[0] = bytes[whole * sizeof(int16)];
    held = rest;
    const bool speech = ps_get_in_speech(decoder.ps) != 0;
    if (speech && !in_utterance) in_utterance = true;
    if (!speech && in_utterance) {
      ps_end_utt(decoder.ps);
      // The text has to be fetched between the end of this utterance and the start of the next,
      // which clears it.
      keep_piece(pieces, ps_get_hyp(decoder.ps, nullptr));
      ps_start_utt(decoder.ps);
      in_utterance = false;
    }
  }
  ps_end_utt(decoder.ps);
  if (in_utterance) keep_piece(pieces, ps_get_hyp(decoder.ps, nullptr));
  // Comes before the wait below, which would otherwise hang on a converter that never finishes.
  if (stalled) child.process->signal(SIGKILL);
  ::close(child.out);  // a converter still writing ends on its broken pipe
  child.out = -1;
  const auto status = child.process->wait();
  errors.join();

  std::string transcript;
  for (const auto& piece : pieces) transcript += (transcript.empty() ? "" : "\n\n") + piece;
  // A killed converter has no normal exit, so a stall is exempt here; after another bad exit even
  // text already decoded is given up.
  if (!stalled && (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0))
    throw Failure(conversion_failure(converter, err));
  // Text heard before a stall is returned as a success; the time-out is reported when there is
  // none.
  if (!transcript.empty()) return transcript;
  if (stalled) throw Failure(kStalled);
  throw Failure(kNoSpeech);
}

#endif

}  // namespace

bool recogniser_built() {
#ifdef ORVANE_HAVE_POCKETSPHINX
  return true;
#else
  return false;
#endif
}

bool recogniser_speaks(const TranscribePlaces& places, const std::string& locale) {
  return speaks(effective_locale(environment(places), locale));
}

std::string transcribe_system(const TranscribePlaces& places, const std::string& root, const std::string& rel_path,
                              const std::string& locale) {
  // Stands outside the try, so path errors carry no recogniser prefix, and before the build
  // switch, so both builds report them.
  const fs::path audio = resolve(root, rel_path);
  const auto env = environment(places);
#ifdef ORVANE_HAVE_POCKETSPHINX
  try {
    if (!speaks(effective_locale(env, locale))) throw Failure(language_unavailable(locale));
    return decode(env, audio, locale);
  } catch (const Failure& failure) {
    throw Failure(std::string(kRecogniserFailed) + failure.what());
  }
#else
  (void)audio;
  (void)env;
  (void)locale;
  throw Failure(
      "PocketSphinx 음성 인식이 이 빌드에 없습니다 — libpocketsphinx-dev 와 pocketsphinx-en-us 를 설치한 뒤 다시 "
      "빌드하세요.");
#endif
}

}  // namespace orvane::transcribe
