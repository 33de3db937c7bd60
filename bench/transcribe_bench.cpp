// transcribe_apple (PocketSphinx in process, the audio converted by ffmpeg on a pipe) on a 60 s
// espeak-ng recording through the command dispatcher, against Debian's own pocketsphinx_continuous
// -infile on the same 16 kHz WAV, in interleaved pairs; the conversion alone is timed beside them.
// bench/transcribe_bench.sh runs it.
//   orvane_transcribe_bench [pairs]   (default 5)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dispatch.hpp"
#include "lib/managed_state.hpp"
#include "lib/process.hpp"
#include "lib/states/feature_states.hpp"
#include "timing.hpp"
#include "transcribe/commands.hpp"
#include "transcribe/recogniser.hpp"

namespace {

using namespace orvane;
using orvane_bench::Clock;
using orvane_bench::ms_since;
namespace fs = std::filesystem;

// Main joins four copies, about 370 words or some two and a half minutes at espeak-ng's 150 words
// a minute, so there is more than enough speech to fill the 60 s that ffmpeg keeps. The trailing
// space keeps the copies apart.
const char* const kText =
    "The meeting opened with a short review of the last quarter. Sales grew in the north and held steady in the "
    "south, while costs rose a little because of the new office. The team agreed to move the launch to the first "
    "week of June, to give the testers two more weeks. Next, the group looked at hiring: two engineers start next "
    "month and one more role is open. Finally, everyone was asked to send their notes by Friday, so that the plan "
    "can be shared with the whole company on Monday morning. ";

// Runs a program that the benchmark can't go on without. A failure ends the whole process, so no
// figure is ever taken from a half-made recording. `argv` must not be empty, since its first
// element names the program in the message.
void must(const std::vector<std::string>& argv) {
  auto out = run_process(argv);
  if (!out.success()) {
    std::fprintf(stderr, "%s failed: %s\n", argv[0].c_str(), out.err.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 5;
  // Asked before the folder is made or any program is run, so a build without the recogniser
  // leaves nothing behind.
  if (!transcribe::recogniser_built()) {
    std::fprintf(stderr, "this build has no PocketSphinx (libpocketsphinx-dev)\n");
    return 1;
  }
  // mkdtemp writes the folder's real name over the X's, so this has to be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/orvane-transcribe-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  std::string text;
  for (int i = 0; i < 4; ++i) text += kText;
  must({"espeak-ng", "-s", "150", "-w", (dir / "long.wav").string(), text});
  // Cut and converted once, outside the timed parts, so that both sides read the very same file.
  must({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", (dir / "long.wav").string(), "-t", "60", "-ar",
        "16000", "-ac", "1", "-c:a", "pcm_s16le", (dir / "speech.wav").string()});

  StateRegistry states;
  manage_feature_states(states);
  orvane_bench::NullSink sink;
  Dispatcher d(states, sink);
  register_transcribe_commands(d);
  const nlohmann::json args = {{"root", dir.string()}, {"relPath", "speech.wav"}, {"locale", "en-US"}};
  std::string transcript;

  // The time runs from the dispatch to the answer in hand. Each run overwrites `transcript`, so
  // the text printed at the end is the last run's.
  auto ours = [&] {
    auto start = Clock::now();
    transcript = orvane_bench::call(d, "transcribe_apple", args).get<std::string>();
    return ms_since(start);
  };
  // Here the time covers a whole process, from its start to its exit. The log goes to /dev/null,
  // which keeps it out of the captured error output.
  auto peer = [&] {
    auto start = Clock::now();
    auto out = run_process({"pocketsphinx_continuous", "-infile", (dir / "speech.wav").string(), "-logfn", "/dev/null"});
    if (!out.success()) {
      std::fprintf(stderr, "pocketsphinx_continuous failed: %s\n", out.err.c_str());
      std::exit(1);
    }
    return ms_since(start);
  };
  auto r = orvane_bench::pairs(count, ours, peer);
  std::vector<double> conversions;
  for (int i = 0; i < count; ++i) {
    auto start = Clock::now();
    // The input is already 16 kHz mono, so this times little more than ffmpeg's start, read and
    // write. `-f s16le` is needed because /dev/null has no file extension to tell ffmpeg the
    // format.
    must({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", (dir / "speech.wav").string(), "-ar", "16000", "-ac",
          "1", "-c:a", "pcm_s16le", "-f", "s16le", "/dev/null"});
    conversions.push_back(ms_since(start));
  }
  d.shutdown();
  fs::remove_all(dir);

  // The unrounded ratio decides: 1.204 is printed as 1.20 and still misses the target. The exit
  // status follows it, so a calling script can tell.
  const bool met = r.ratio <= 1.2;
  std::printf("transcribe_apple, 60 s of speech: %.0f ms; pocketsphinx_continuous -infile: %.0f ms; ratio %.2f "
              "(target 1.2 or less: %s)%s\n",
              r.ours, r.peer, r.ratio, met ? "met" : "NOT met", orvane_bench::pairs_note(r).c_str());
  std::printf("the conversion alone (ffmpeg to 16 kHz samples): %.0f ms\n", orvane_bench::median(conversions));
  std::printf("transcript: %zu characters, starting \"%.80s\"\n", transcript.size(), transcript.c_str());
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.2f", r.ratio);
  orvane_bench::record_figure("transcribe_apple / pocketsphinx_continuous (60 s)", ratio, "≤ 1.2", met ? "met" : "NOT met",
                              r.load);
  return met ? 0 : 1;
}
