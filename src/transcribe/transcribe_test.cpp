/*
 * Runs both transcription commands through a test dispatcher, and the model look-up directly,
 * against throwaway folders. The Transcribe struct lays out those folders and overrides
 * environment entries such as PATH, HOME and LANG; a test then adds tools, models and recordings,
 * calls a command and compares the text. What the tools were given is read back from logs written
 * by fake programs, and what a run left behind from its scratch folder. Tests that need real
 * converters, speech synthesis or the recogniser skip where these are missing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/process.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/files.hpp"
#include "testing/temp_dir.hpp"
#include "transcribe/commands.hpp"
#include "transcribe/recogniser.hpp"
#include "transcribe/state.hpp"
#include "transcribe/whisper.hpp"

namespace orvane::transcribe {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kTestdata = ORVANE_TRANSCRIBE_TESTDATA;
const std::string kNoSpeechText = std::string(kRecogniserFailed) + kNoSpeech;

bool on_system_path(const std::string& program) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
    if (::access((std::string(dir) + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// Why a case cannot run here: a program of `programs` missing (deps.sh installs them all), or the
// recogniser not built in when `recogniser` is set. With ORVANE_REQUIRE_SPEECH set that is a
// failure too.
std::optional<std::string> missing(std::initializer_list<const char*> programs, bool recogniser = false) {
  // With sox and espeak-ng both absent this becomes "sox is not installed, espeak-ng is not
  // installed"; it stays empty when the case can run.
  std::string why;
  for (const char* p : programs)
    if (!on_system_path(p)) why += std::string(why.empty() ? "" : ", ") + p + " is not installed";
  if (recogniser && !recogniser_built())
    why += std::string(why.empty() ? "" : ", ") + "this build has no PocketSphinx (libpocketsphinx-dev)";
  if (why.empty()) return std::nullopt;
  // ADD_FAILURE records the failure and goes on, so the caller still gets the reason and skips the
  // rest of the test.
  if (std::getenv("ORVANE_REQUIRE_SPEECH")) ADD_FAILURE() << why << ", but ORVANE_REQUIRE_SPEECH is set";
  return why + "; setup/deps.sh installs it";
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, which must be the test
// body. It is variadic because the commas of a braced list split macro arguments.
#define SKIP_WITHOUT(...)                                           \
  if (auto why = missing(__VA_ARGS__)) GTEST_SKIP() << *why

// A plain struct built inside the test body, not a gtest fixture, so one test can hold two of
// them. Member order matters: `tmp` comes first because the paths below are built from it, and `d`
// comes before `places`, which refers into its state.
struct Transcribe {
  testing_support::TempDir tmp;
  testing_support::CommandDispatcher d{{register_transcribe_commands}};
  TranscribePlaces& places = d.states.get<TranscribeState>().places;
  std::string root = tmp.path() + "/notes";
  std::string bin = tmp.path() + "/bin";      // first on PATH
  std::string tools = tmp.path() + "/tools";  // the tool folders
  std::string run = tmp.path() + "/run";      // XDG_RUNTIME_DIR
  std::string log = tmp.path() + "/whisper.log";
  std::string converter_log = tmp.path() + "/converter.log";

  // The entries set to nullopt remove variables that the developer's shell may hold and that would
  // change which model or folder is chosen. HOME moves as well, so the shared model folder is a
  // temporary one.
  Transcribe() {
    for (const auto& dir : {root + "/rec", bin, tools, run, tmp.path() + "/home"}) fs::create_directories(dir);
    ::chmod(run.c_str(), 0700);
    places.data_dir = tmp.path() + "/data";
    places.tool_dirs = std::vector<std::string>{tools};
    set("PATH", bin + ":/usr/bin:/bin");
    set("HOME", tmp.path() + "/home");
    set("XDG_RUNTIME_DIR", run);
    set("XDG_DATA_HOME", std::nullopt);
    set("ORVANE_WHISPER_MODEL", std::nullopt);
    set("ORVANE_POCKETSPHINX_MODEL", std::nullopt);
    set("LANG", "en_US.UTF-8");
    set("FAKE_WHISPER_LOG", log);
    set("FAKE_CONVERTER_LOG", converter_log);
  }

  // Appends without replacing: entries apply in order, so a later one for the same name wins and a
  // test can change a value between runs. Not to be called while a command runs on another thread,
  // since growing the vector can move it.
  void set(const std::string& name, std::optional<std::string> value) { places.env.emplace_back(name, std::move(value)); }

  // whisper-cli in the tool folders and a model in the application data folder.
  void whisper_ready() {
    fs::create_symlink(kTestdata + "/fake_whisper_cli", tools + "/whisper-cli");
    model(places.data_dir / "whisper" / "ggml-base.bin");
  }
  static void model(const fs::path& path) {
    fs::create_directories(path.parent_path());
    testing_support::write_file(path.string(), "ggml");
  }

  // espeak-ng speaking `words` into "rec/<name>" (a 22,050 Hz WAV of its own).
  std::string speak(const std::string& name, const std::string& words) {
    auto out = run_process({"espeak-ng", "-s", "140", "-w", root + "/rec/" + name, words});
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(out.success()) << out.err;
    return "rec/" + name;
  }

  // The log holds one JSON document per line and is never cleared, so the list covers the runs so
  // far; with no log file yet it is empty.
  std::vector<json> whisper_calls() const {
    std::vector<json> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(json::parse(line));
    return out;
  }
  bool converters_ran() const { return fs::exists(converter_log); }
  // What is left in the private scratch folder.
  std::vector<std::string> scratch() const {
    std::vector<std::string> names;
    if (fs::exists(run + "/orvane"))
      for (const auto& e : fs::directory_iterator(run + "/orvane")) names.push_back(e.path().filename());
    return names;
  }

  json whisper(const std::string& rel) { return {{"root", root}, {"relPath", rel}}; }
  json system(const std::string& rel, const std::string& locale) {
    return {{"root", root}, {"relPath", rel}, {"locale", locale}};
  }
};

// The file a.m4a exists, so the first three errors concern the form of the path alone. No
// whisper-cli is set up and "ko-KR" is a language the recogniser refuses, so getting the path
// error shows that this check comes first.
TEST(Transcribe, PathsAreCheckedBeforeAnyToolIsLookedFor) {
  Transcribe f;  // no whisper-cli anywhere, no model
  testing_support::write_file(f.root + "/rec/a.m4a", "x");
  const std::string abs = f.root + "/rec/a.m4a";
  struct Case {
    std::string rel, error;
  };
  // "rec/../rec/a.m4a" never leaves the root and is still refused; a folder such as "rec" counts
  // as a missing audio file.
  const std::vector<Case> cases = {
      {abs, "invalid path: must be relative"},
      {"../notes/rec/a.m4a", "invalid path: parent-dir traversal not allowed"},
      {"rec/../rec/a.m4a", "invalid path: parent-dir traversal not allowed"},
      {"rec/none.m4a", "audio file does not exist: rec/none.m4a"},
      {"rec", "audio file does not exist: rec"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(f.d.error("transcribe_whisper", f.whisper(c.rel)), c.error) << c.rel;
    EXPECT_EQ(f.d.error("transcribe_apple", f.system(c.rel, "ko-KR")), c.error) << c.rel;
  }
  EXPECT_FALSE(f.converters_ran());
}

// The checks go in order, tool before model: with both absent the tool is reported, and once it is
// linked the model is. Neither failure gets as far as converting the audio.
TEST(Transcribe, WhisperCliAndModelMustBeThere) {
  Transcribe f;
  testing_support::write_file(f.root + "/rec/a.wav", "x");
  EXPECT_EQ(f.d.error("transcribe_whisper", f.whisper("rec/a.wav")), kNoWhisperCli);
  // Found in a tool folder; then on PATH too (PATH first).
  fs::create_symlink(kTestdata + "/fake_whisper_cli", f.tools + "/whisper-cli");
  EXPECT_EQ(f.d.error("transcribe_whisper", f.whisper("rec/a.wav")), kNoWhisperModel);
  EXPECT_FALSE(f.converters_ran());
  EXPECT_TRUE(f.whisper_calls().empty());
}

TEST(Transcribe, TheModelOfAFolder) {
  testing_support::TempDir tmp;
  struct Case {
    std::vector<std::string> files;
    std::optional<std::string> chosen;
  };
  // In the first row large-v3 beats base, which sorts earlier; the second has no large model, and
  // the earlier name wins. Prefix and ending are matched with their case: the fourth row holds
  // only near misses such as "GGML-base.bin" and "ggml-base.BIN", so nothing is chosen.
  const std::vector<Case> cases = {
      {{"ggml-base.bin", "ggml-large-v3.bin", "ggml-medium.bin"}, "ggml-large-v3.bin"},
      {{"ggml-base.bin", "ggml-small.bin"}, "ggml-base.bin"},
      {{"ggml-small.bin", "ggml-LARGE.bin"}, "ggml-LARGE.bin"},
      {{"GGML-base.bin", "ggml-base.BIN", "ggml-base.bin.part", "base.bin", "ggm"}, std::nullopt},
      {{"ggmlx.bin", "ggml.bin"}, "ggml.bin"},
      {{"readme.txt", "ggml-tiny.bin"}, "ggml-tiny.bin"},
      {{}, std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path dir = tmp.path() + "/case" + std::to_string(n++);
    fs::create_directories(dir);
    for (const auto& name : c.files) Transcribe::model(dir / name);
    auto chosen = first_model_in(dir);
    EXPECT_EQ(chosen ? std::optional<std::string>(chosen->filename().string()) : std::nullopt, c.chosen) << dir;
  }
  // A folder named like a model is not one; a missing folder has none.
  fs::create_directories(tmp.path() + "/dirs/ggml-large.bin");
  Transcribe::model(tmp.path() + "/dirs/ggml-base.bin");
  EXPECT_EQ(first_model_in(tmp.path() + "/dirs")->filename(), "ggml-base.bin");
  EXPECT_EQ(first_model_in(tmp.path() + "/none"), std::nullopt);
}

// Candidates are added from the weakest to the stronger ones while the earlier files stay on disk,
// so the expectations show which place wins and not merely which one has a file.
TEST(Transcribe, WhichModelARunUses) {
  Transcribe f;
  const fs::path app = f.places.data_dir / "whisper";
  const fs::path shared = fs::path(f.tmp.path()) / "home/.local/share/orvane/whisper";
  EXPECT_EQ(whisper_model(f.places), std::nullopt);
  Transcribe::model(shared / "ggml-large-v3.bin");
  EXPECT_EQ(whisper_model(f.places), shared / "ggml-large-v3.bin");
  // The application's folder wins over the shared one, even against a large model.
  Transcribe::model(app / "ggml-base.bin");
  EXPECT_EQ(whisper_model(f.places), app / "ggml-base.bin");
  // A setting naming a missing file is ignored; naming a file, it wins.
  f.set("ORVANE_WHISPER_MODEL", f.tmp.path() + "/missing.bin");
  EXPECT_EQ(whisper_model(f.places), app / "ggml-base.bin");
  Transcribe::model(f.tmp.path() + "/mine.bin");
  f.set("ORVANE_WHISPER_MODEL", f.tmp.path() + "/mine.bin");
  EXPECT_EQ(whisper_model(f.places), fs::path(f.tmp.path() + "/mine.bin"));
  // XDG_DATA_HOME moves the shared folder.
  f.set("ORVANE_WHISPER_MODEL", std::nullopt);
  // The application's folder would win again, so it has to go before the shared one can be tested.
  fs::remove_all(app);
  f.set("XDG_DATA_HOME", f.tmp.path() + "/xdg");
  Transcribe::model(f.tmp.path() + "/xdg/orvane/whisper/ggml-small.bin");
  // The large model under home is still there: getting the small one shows that XDG_DATA_HOME
  // replaces that folder instead of adding another.
  EXPECT_EQ(whisper_model(f.places), fs::path(f.tmp.path() + "/xdg/orvane/whisper/ggml-small.bin"));
}

// The whole whisper run on any machine: a stand-in ffmpeg that writes a tone.
TEST(Transcribe, TheWhisperRunWithAStandInConverter) {
  Transcribe f;
  f.whisper_ready();
  const std::string ffmpeg_log = f.tmp.path() + "/ffmpeg.log";
  // `bin` is first on PATH, so this link hides an installed ffmpeg.
  fs::create_symlink(kTestdata + "/fake_ffmpeg", f.bin + "/ffmpeg");
  fs::create_symlink(kTestdata + "/fake_converter", f.bin + "/sox");  // must not be tried
  f.set("FAKE_FFMPEG_LOG", ffmpeg_log);
  testing_support::write_file(f.root + "/rec/voice memo.m4a", "audio");
  EXPECT_EQ(f.d.ok("transcribe_whisper", f.whisper("rec/voice memo.m4a")), "hello from whisper");
  auto calls = f.whisper_calls();
  ASSERT_EQ(calls.size(), 1u);
  // The WAV's name differs from run to run, so it is taken from the recorded call. Its folder and
  // ending are checked below, and it is expected again as ffmpeg's output path, which ties the two
  // tools to one file.
  const std::string wav = calls[0]["args"][3];
  EXPECT_EQ(calls[0]["args"], json({"-m", (f.places.data_dir / "whisper/ggml-base.bin").string(), "-f", wav, "-nt", "-l", "auto"}));
  EXPECT_TRUE(wav.starts_with(f.run + "/orvane/orvane-whisper-") && wav.ends_with(".wav")) << wav;
  // The mode was recorded while the tool ran; by now the WAV is gone and could not be examined.
  EXPECT_EQ(calls[0]["wav_dir_mode"], "0o700");
  std::ifstream in(ffmpeg_log);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(json::parse(line), json({"-hide_banner", "-loglevel", "error", "-y", "-i", f.root + "/rec/voice memo.m4a", "-ar",
                                     "16000", "-ac", "1", "-c:a", "pcm_s16le", wav}));
  EXPECT_TRUE(f.scratch().empty());

  // A failing conversion: ffmpeg's message alone, sox never tried, whisper never run, no WAV.
  testing_support::write_file(f.root + "/rec/bad.m4a", "corrupt");
  EXPECT_EQ(f.d.error("transcribe_whisper", f.whisper("rec/bad.m4a")),
            "ffmpeg 오디오 변환 실패: " + f.root + "/rec/bad.m4a: Invalid data found when processing input");
  EXPECT_FALSE(f.converters_ran());
  EXPECT_EQ(f.whisper_calls().size(), 1u);
  EXPECT_TRUE(f.scratch().empty());

  // Without XDG_RUNTIME_DIR: a 0700 folder of the run's own in the temporary folder, removed after.
  const std::string temp = f.tmp.path() + "/temp";
  fs::create_directories(temp);
  f.set("XDG_RUNTIME_DIR", std::nullopt);
  f.set("TMPDIR", temp);
  EXPECT_EQ(f.d.ok("transcribe_whisper", f.whisper("rec/voice memo.m4a")), "hello from whisper");
  calls = f.whisper_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[1]["args"][3].get<std::string>().starts_with(temp + "/orvane-transcribe-")) << calls[1]["args"][3];
  EXPECT_EQ(calls[1]["wav_dir_mode"], "0o700");
  // An empty folder means that the run's own subfolder was removed too, not just the WAV inside
  // it.
  EXPECT_TRUE(fs::is_empty(temp));
}

TEST(Transcribe, WhisperOnRealSpeechConvertedByFfmpeg) {
  SKIP_WITHOUT({"ffmpeg", "espeak-ng"});
  Transcribe f;
  f.whisper_ready();
  const std::string rel = f.speak("memo one.wav", "hello from the meeting");
  EXPECT_EQ(f.d.ok("transcribe_whisper", f.whisper(rel)), "hello from whisper");
  auto calls = f.whisper_calls();
  ASSERT_EQ(calls.size(), 1u);
  const auto& args = calls[0]["args"];
  EXPECT_EQ(args[1], (f.places.data_dir / "whisper/ggml-base.bin").string());
  const std::string wav = args[3];
  EXPECT_TRUE(wav.starts_with(f.run + "/orvane/orvane-whisper-")) << wav;
  EXPECT_TRUE(wav.ends_with(".wav")) << wav;
  EXPECT_EQ(calls[0]["wav_dir_mode"], "0o700");
  // Half a second at 16 kHz is 8,000 frames; the spoken sentence has to come out longer than that.
  EXPECT_GT(calls[0]["wav"]["frames"].get<int>(), 16000 / 2);
  // A 16-bit sample reaches 32,767 at most; a peak above 1,000 rules out a WAV of the right length
  // that holds only silence.
  EXPECT_GT(calls[0]["peak"].get<int>(), 1000);
  EXPECT_FALSE(fs::exists(wav));
  EXPECT_TRUE(f.scratch().empty());
}

TEST(Transcribe, SoxConvertsWhenFfmpegIsAbsent) {
  SKIP_WITHOUT({"sox", "espeak-ng"});
  Transcribe f;
  f.whisper_ready();
  const std::string rel = f.speak("memo.wav", "a short note");
  fs::create_symlink("/usr/bin/sox", f.bin + "/sox");
  // With the system folders off PATH an installed ffmpeg is not found there; whisper-cli still
  // comes from the tool folders.
  f.set("PATH", f.bin);  // sox only
  EXPECT_EQ(f.d.ok("transcribe_whisper", f.whisper(rel)), "hello from whisper");
  ASSERT_EQ(f.whisper_calls().size(), 1u);
  // espeak-ng wrote the file at 22,050 Hz, so 16,000 here shows that sox resampled it.
  EXPECT_EQ(f.whisper_calls()[0]["wav"]["rate"], 16000);
  EXPECT_TRUE(f.scratch().empty());

  // A file sox cannot read: its message, and nothing left.
  testing_support::write_file(f.root + "/rec/broken.wav", "RIFF0000WAVEnot really");
  const std::string error = f.d.error("transcribe_whisper", f.whisper("rec/broken.wav"));
  EXPECT_TRUE(error.starts_with("sox 오디오 변환 실패: ")) << error;
  EXPECT_GT(error.size(), std::string("sox 오디오 변환 실패: ").size());
  EXPECT_TRUE(f.scratch().empty());
}

TEST(Transcribe, ACorruptFileFailsInFfmpegAloneAndLeavesNoWav) {
  SKIP_WITHOUT({"ffmpeg"});
  Transcribe f;
  f.whisper_ready();
  fs::create_symlink(kTestdata + "/fake_converter", f.bin + "/sox");  // must not be tried
  fs::create_symlink("/usr/bin/ffmpeg", f.bin + "/ffmpeg");
  testing_support::write_file(f.root + "/rec/corrupt.m4a", std::string(4096, '\x07'));
  const std::string error = f.d.error("transcribe_whisper", f.whisper("rec/corrupt.m4a"));
  EXPECT_TRUE(error.starts_with("ffmpeg 오디오 변환 실패: ")) << error;
  EXPECT_NE(error.find("corrupt.m4a"), std::string::npos) << error;
  EXPECT_FALSE(f.converters_ran());
  EXPECT_TRUE(f.whisper_calls().empty());
  EXPECT_TRUE(f.scratch().empty());
}

TEST(Transcribe, WhisperFailuresAndConcurrentRuns) {
  SKIP_WITHOUT({"ffmpeg", "espeak-ng"});
  Transcribe f;
  f.whisper_ready();
  const std::string rel = f.speak("m.wav", "two runs at once");
  {
    // A second instance with folders and environment of its own, so the failure settings below do
    // not reach `f`, which is used afterwards for the concurrent runs.
    Transcribe g;
    g.whisper_ready();
    fs::copy_file(f.root + "/" + rel, g.root + "/" + rel);
    g.set("FAKE_WHISPER_EXIT", "2");
    g.set("FAKE_WHISPER_STDERR", "  error: failed to load model\n");
    EXPECT_EQ(g.d.error("transcribe_whisper", g.whisper(rel)), "whisper-cli 전사 실패: error: failed to load model");
    EXPECT_TRUE(g.scratch().empty());
    g.set("FAKE_WHISPER_EXIT", "0");
    g.set("FAKE_WHISPER_STDERR", std::nullopt);
    g.set("FAKE_WHISPER_TEXT", " \n");
    EXPECT_EQ(g.d.ok("transcribe_whisper", g.whisper(rel)), "");  // an empty transcript is one
  }
  // Makes the fake tool wait half a second so that the two runs overlap. It is set before the
  // threads start, because both runs read the same `places`.
  f.set("FAKE_WHISPER_WAIT", "0.5");
  // launch::async forces a thread; the default policy may put the work off until get(), and the
  // runs would then follow one another.
  auto a = std::async(std::launch::async, [&] { return f.d.call("transcribe_whisper", f.whisper(rel)); });
  auto b = std::async(std::launch::async, [&] { return f.d.call("transcribe_whisper", f.whisper(rel)); });
  Answer first = a.get(), second = b.get();
  EXPECT_TRUE(first.ok) << first.value;
  EXPECT_TRUE(second.ok) << second.value;
  auto calls = f.whisper_calls();
  ASSERT_EQ(calls.size(), 2u);
  // With a shared WAV name one run could overwrite or delete the audio the other is still reading.
  EXPECT_NE(calls[0]["args"][3], calls[1]["args"][3]);
  EXPECT_TRUE(f.scratch().empty());
}

// The system recogniser.

TEST(Transcribe, SystemRecogniserOnRealSpeech) {
  SKIP_WITHOUT({"ffmpeg", "espeak-ng"}, true);
  Transcribe f;
  const std::string rel = f.speak("count.wav", "one two three four");
  const std::string text = f.d.ok("transcribe_apple", f.system(rel, "en-US"));
  // Synthetic speech through the general US English model: a number may come back as a word
  // that sounds the same ("two" as "to"), so each number counts with its homophones.
  const std::vector<std::vector<std::string>> numbers = {
      {"one", "won", "want"}, {"two", "to", "too"}, {"three", "free"}, {"four", "for", "full"}};
  // The spaces put around text and form make this a whole-word match: "one" is not found in
  // "none", yet the first and last words still count. A word beside the blank line between two
  // utterances touches a newline and does not count.
  int heard = 0;
  for (const auto& forms : numbers)
    for (const std::string& form : forms)
      if ((" " + text + " ").find(" " + form + " ") != std::string::npos) {
        ++heard;
        break;
      }
  // Half the numbers are enough: the test asks whether speech gets through, not how well the model
  // hears.
  EXPECT_GE(heard, 2) << text;
  // "" is the system's language, from LANG.
  EXPECT_EQ(f.d.ok("transcribe_apple", f.system(rel, "")), text);
  EXPECT_TRUE(f.scratch().empty());
}

TEST(Transcribe, SystemRecogniserOnSilenceAndOtherLanguages) {
  SKIP_WITHOUT({"sox", "ffmpeg"}, true);
  Transcribe f;
  // With -n sox has no input file, so "trim 0 3" writes three seconds of silence.
  auto made = run_process({"sox", "-n", "-r", "16000", "-c", "1", f.root + "/rec/quiet.wav", "trim", "0", "3"});
  ASSERT_TRUE(made.success()) << made.err;
  EXPECT_EQ(f.d.error("transcribe_apple", f.system("rec/quiet.wav", "en-US")), kNoSpeechText);

  struct Case {
    std::string locale, lang, error;
  };
  const std::string unavailable = std::string(kRecogniserFailed) + "이 언어의 음성 인식을 사용할 수 없습니다 (locale: ";
  // The label shows the locale as it was asked for: "" prints "system" even though LANG made it
  // Korean. Rows expecting kNoSpeechText passed the language check and went on to decode the
  // silence; the last one shows that an explicit locale beats LANG.
  const std::vector<Case> cases = {
      {"ko-KR", "en_US.UTF-8", unavailable + "ko-KR)."},
      {"en-GB", "en_US.UTF-8", unavailable + "en-GB)."},
      {"", "ko_KR.UTF-8", unavailable + "system)."},
      {"", "C.UTF-8", kNoSpeechText},  // the C locale's language is English
      {"en_US", "ko_KR.UTF-8", kNoSpeechText},
  };
  for (const auto& c : cases) {
    f.set("LANG", c.lang);
    EXPECT_EQ(f.d.error("transcribe_apple", f.system("rec/quiet.wav", c.locale)), c.error) << c.locale << " " << c.lang;
  }
  f.set("LANG", "en_US.UTF-8");
  f.set("ORVANE_POCKETSPHINX_MODEL", f.tmp.path() + "/no-model");
  // A missing model gives the same text as an unsupported language, here naming en-US itself.
  EXPECT_EQ(f.d.error("transcribe_apple", f.system("rec/quiet.wav", "en-US")), unavailable + "en-US).");
}

TEST(Transcribe, SystemRecogniserConversionFailuresAndStalls) {
  SKIP_WITHOUT({"ffmpeg"}, true);
  Transcribe f;
  testing_support::write_file(f.root + "/rec/corrupt.m4a", std::string(4096, '\x07'));
  const std::string error = f.d.error("transcribe_apple", f.system("rec/corrupt.m4a", "en-US"));
  EXPECT_TRUE(error.starts_with(std::string(kRecogniserFailed) + "ffmpeg 오디오 변환 실패: ")) << error;

  // A converter that sends nothing: the run ends after the (shortened) wait without progress.
  fs::create_symlink(kTestdata + "/fake_converter", f.bin + "/ffmpeg");
  f.set("FAKE_CONVERTER_HANG", "1");
  f.set("ORVANE_TEST_TRANSCRIBE_STALL_MS", "300");
  // The text still speaks of 120 seconds although the wait was 300 ms, because the message is a
  // fixed constant.
  EXPECT_EQ(f.d.error("transcribe_apple", f.system("rec/corrupt.m4a", "en-US")), std::string(kRecogniserFailed) + kStalled);
}

TEST(Transcribe, TwoSystemRunsAtOnce) {
  SKIP_WITHOUT({"ffmpeg", "espeak-ng"}, true);
  Transcribe f;
  const std::string rel = f.speak("count.wav", "one two three four");
  auto a = std::async(std::launch::async, [&] { return f.d.call("transcribe_apple", f.system(rel, "en-US")); });
  auto b = std::async(std::launch::async, [&] { return f.d.call("transcribe_apple", f.system(rel, "en-US")); });
  Answer first = a.get(), second = b.get();
  EXPECT_TRUE(first.ok) << first.value;
  EXPECT_TRUE(second.ok) << second.value;
  // Each run has a decoder and a converter of its own, so the same audio must give the same text
  // even when the runs overlap.
  EXPECT_EQ(first.value, second.value);
}

TEST(Transcribe, ABuildWithoutTheRecogniserSaysSo) {
  if (recogniser_built()) GTEST_SKIP() << "this build has PocketSphinx";
  missing({}, true);  // a failure under ORVANE_REQUIRE_SPEECH
  Transcribe f;
  // The file must exist, since the path is resolved before the run reports that the recogniser is
  // absent; its content does not matter here.
  testing_support::write_file(f.root + "/rec/a.wav", "x");
  const std::string error = f.d.error("transcribe_apple", f.system("rec/a.wav", "en-US"));
  EXPECT_NE(error.find("libpocketsphinx-dev"), std::string::npos) << error;
}

}  // namespace
}  // namespace orvane::transcribe
