#include "mlx/downloads.hpp"

#include <signal.h>

#include <future>

#include "mlx/process.hpp"
#include "mlx/test_support.hpp"

namespace orvane::mlx_testing {
namespace {

// Compared in full, since this text is what the caller sees when no tool is found.
const std::string kNoTool =
    "HuggingFace 다운로드 도구를 찾을 수 없습니다 — ‘로컬 LLM’ 탭에서 MLX 런타임을 먼저 설치하거나, huggingface_hub 를 "
    "설치하세요.";
// The Python program given to "-c". The repository id arrives as sys.argv[1], a separate argument,
// so it is never spliced into the program text.
const std::string kSnapshot =
    "import sys; from huggingface_hub import snapshot_download; snapshot_download(sys.argv[1])";

TEST(MlxDownloads, LinePercent) {
  struct Case {
    std::string line;
    std::optional<int> percent;
  };
  // "99.5%" gives 100 and "0.4%" gives 0 by rounding. The number must touch the sign, so "45 %"
  // gives none, and "1.2.3%" is not a number. A value out of range is passed over rather than
  // clamped: "20% then 150%" still gives 20, while "150%" alone gives none.
  std::vector<Case> cases = {
      {"45%", 45},
      {"model.safetensors:  67%|██████▋   | 3.35G/5.00G", 67},
      {"99.5%", 100},
      {"0.4%", 0},
      {"45 %", std::nullopt},
      {"1.2.3%", std::nullopt},
      {"150%", std::nullopt},
      {"10% then 20%", 20},
      {"20% then 150%", 20},
      {"%50", std::nullopt},
      {"no percentage", std::nullopt},
      {".%", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(mlx::line_percent(c.line), c.percent) << c.line;
}

TEST(MlxDownloads, RepositoryIds) {
  for (const char* good : {"org/name", "mlx-community/Qwen2.5-7B-Instruct-4bit", "a_b/c.d-e", "0/9"})
    EXPECT_TRUE(mlx::valid_repo_id(good)) << good;
  // These break the form in different ways: a part starting with "-" or ".", no slash or two, an
  // empty part, or a character outside the permitted set. "--local-dir=/tmp/x" does contain
  // slashes, but its start would make a command line tool read it as an option.
  for (const char* bad : {"-x/y", "x/-y", ".x/y", "x/.y", "--local-dir=/tmp/x", "name", "a/b/c", "a/", "/b", "",
                          "a b/c", "a/b;c", "../x"})
    EXPECT_FALSE(mlx::valid_repo_id(bad)) << bad;
}

// A usable tool is linked first, so the refusal can only come from the id check and not from a
// missing tool.
TEST(MlxDownloads, AnIdThatIsNotOrgNameStartsNothing) {
  MlxFixture f;
  MlxFixture::link("fake_tool", f.bin, "hf");
  for (const char* id : {"-x/y", "--local-dir=/tmp/x"}) {
    EXPECT_EQ(f.d.error("mlx_download", {{"repoId", id}}), "다운로드 프로세스를 시작할 수 없습니다: invalid repository id");
  }
  // Gives a wrongly started tool time to log its call or send an event; without the pause the
  // checks below could pass too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(f.calls().empty());
  EXPECT_EQ(f.d.events.count(), 0u);
  // A refused id must leave no reservation behind, or a later start of it would be told that it is
  // already downloading.
  EXPECT_TRUE(f.state.downloads.empty());
}

TEST(MlxDownloads, HubCacheFolder) {
  using Env = std::vector<std::string>;
  struct Case {
    Env env;
    std::string folder;
  };
  // An empty HF_HUB_CACHE or HF_HOME counts as unset, and the next setting decides. An empty HOME
  // still counts as set: it is used as it stands, which gives a relative path, and USERPROFILE is
  // not consulted. Only with both missing does "." become the base.
  std::vector<Case> cases = {
      {{"HF_HUB_CACHE=/c", "HF_HOME=/h", "HOME=/home/u"}, "/c"},
      {{"HF_HUB_CACHE=", "HF_HOME=/h", "HOME=/home/u"}, "/h/hub"},
      {{"HF_HOME=", "HOME=/home/u"}, "/home/u/.cache/huggingface/hub"},
      {{"USERPROFILE=/p"}, "/p/.cache/huggingface/hub"},
      {{"HOME=", "USERPROFILE=/p"}, ".cache/huggingface/hub"},
      {{}, "./.cache/huggingface/hub"},
  };
  // Paths compare element by element, so "./.cache" and ".cache" are different results here and
  // the last two rows are told apart.
  for (const auto& c : cases) EXPECT_EQ(mlx::hf_cache_dir(c.env), fs::path(c.folder));
}

// Which tool runs, with which arguments, for what is on PATH (and the runtime's python).
TEST(MlxDownloads, TheToolOrder) {
  struct Case {
    std::vector<std::string> on_path;
    bool runtime;
    // Null also stands in the row with the runtime, whose expected call is written out in the
    // loop; `runtime` tells the two meanings apart.
    json call;  // the fake's log line; null: the no-tool error
  };
  // Each row takes away the winner of the row before, so the next tool in the order has to be
  // chosen: the runtime's python, hf, huggingface-cli, python3, python, and at last none.
  std::vector<Case> cases = {
      {{"hf", "huggingface-cli", "python3"}, true, nullptr},
      {{"hf", "huggingface-cli", "python3"}, false, {{"name", "hf"}, {"args", {"download", "--", "org/name"}}}},
      {{"huggingface-cli", "python3"}, false, {{"name", "huggingface-cli"}, {"args", {"download", "--", "org/name"}}}},
      {{"python3", "python"}, false, {{"name", "python3"}, {"args", {"-c", kSnapshot, "org/name"}}}},
      {{"python"}, false, {{"name", "python"}, {"args", {"-c", kSnapshot, "org/name"}}}},
      {{}, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.on_path.size());
    MlxFixture f;
    for (const auto& name : c.on_path) MlxFixture::link("fake_tool", f.bin, name);
    if (c.runtime) {
      // The runtime's python is looked up at this fixed place under the data folder, not on PATH,
      // so its link goes there.
      fs::create_directories(f.tmp.path() + "/data/mlx-runtime/venv/bin");
      MlxFixture::link("fake_tool", f.tmp.path() + "/data/mlx-runtime/venv/bin", "python");
    }
    // The first row has a null call too, but it has a runtime and must go on to the download
    // below.
    if (c.call.is_null() && !c.runtime) {
      EXPECT_EQ(f.d.error("mlx_download", {{"repoId", "org/name"}}), kNoTool);
      EXPECT_TRUE(f.state.downloads.empty());
      continue;
    }
    f.d.ok("mlx_download", {{"repoId", "org/name"}});
    auto events = f.until_final("mlx://download");
    // A tool that prints nothing and exits 0 gives the final event only.
    EXPECT_EQ(events, std::vector<json>({{{"percent", 100}, {"message", "완료"}, {"repoId", "org/name"}, {"state", "done"}}}));
    auto calls = f.calls();
    // Exactly one call: once a tool has started, the later candidates must not be tried as well.
    ASSERT_EQ(calls.size(), 1u);
    if (c.runtime) {
      EXPECT_EQ(calls[0], json({{"name", "python"}, {"args", {"-c", kSnapshot, "org/name"}}}));
    } else {
      EXPECT_EQ(calls[0], c.call);
    }
  }
}

TEST(MlxDownloads, ProgressLinesAndTheEnd) {
  struct Case {
    std::string stderr_text, exit;
    std::vector<json> events;  // as the windows get them, keys in order
  };
  // In the first row CR and LF both end a line, the empty line sends nothing, and the last piece
  // is sent, trimmed, although no line end follows it. An event without a percentage lacks the key
  // altogether. In the second row each of the two invalid bytes becomes one U+FFFD. In the third
  // the tool's own words go out as progress, while the error event carries only the exit code.
  std::vector<Case> cases = {
      {"Fetching 2 files:  45%|████▌     | 1/2\rFetching 2 files: 100%|██████████| 2/2\n\n  x.bin 3.2G  ",
       "0",
       {{{"repoId", "a/b"}, {"state", "downloading"}, {"percent", 45}, {"message", "Fetching 2 files:  45%|████▌     | 1/2"}},
        {{"repoId", "a/b"}, {"state", "downloading"}, {"percent", 100}, {"message", "Fetching 2 files: 100%|██████████| 2/2"}},
        {{"repoId", "a/b"}, {"state", "downloading"}, {"message", "x.bin 3.2G"}},
        {{"repoId", "a/b"}, {"state", "done"}, {"percent", 100}, {"message", "완료"}}}},
      {"\xff\xfe 7%\n",
       "0",
       {{{"repoId", "a/b"}, {"state", "downloading"}, {"percent", 7}, {"message", "\uFFFD\uFFFD 7%"}},
        {{"repoId", "a/b"}, {"state", "done"}, {"percent", 100}, {"message", "완료"}}}},
      {"401 Unauthorized\n",
       "2",
       {{{"repoId", "a/b"}, {"state", "downloading"}, {"message", "401 Unauthorized"}},
        {{"repoId", "a/b"}, {"state", "error"}, {"error", "다운로드 실패 (exit Some(2))"}}}},
  };
  for (const auto& c : cases) {
    MlxFixture f;
    MlxFixture::link("fake_tool", f.bin, "hf");
    f.set("FAKE_TOOL_STDERR", c.stderr_text);
    f.set("FAKE_TOOL_EXIT", c.exit);
    f.d.ok("mlx_download", {{"repoId", "a/b"}});
    f.until_final("mlx://download");
    std::vector<json> got;
    for (const auto& e : f.d.events.events()) got.push_back(e.payload);
    EXPECT_EQ(got, c.events);
    // Looked at right after the final event, so the entry must be gone from the map before that
    // event is sent; otherwise this check would race with the download's end.
    EXPECT_TRUE(f.state.downloads.empty());
  }
}

// Compares the emitted text itself, so the order of the keys is checked and not just their values.
TEST(MlxDownloads, TheEventKeysComeInTheirOrder) {
  MlxFixture f;
  MlxFixture::link("fake_tool", f.bin, "hf");
  f.set("FAKE_TOOL_STDERR", "45%\n");
  f.d.ok("mlx_download", {{"repoId", "a/b"}});
  f.until_final("mlx://download");
  auto events = f.d.events.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].text, R"({"repoId":"a/b","state":"downloading","percent":45,"message":"45%"})");
  EXPECT_EQ(events[1].text, R"({"repoId":"a/b","state":"done","percent":100,"message":"완료"})");
}

TEST(MlxDownloads, CancelEndsCanceledEvenWhenTheToolIgnoresTerm) {
  // The first round ends by the cancel's SIGTERM. In the second the tool lives on, which shows
  // that the final event waits for the process to end and not for the cancel request.
  for (bool ignores_term : {false, true}) {
    SCOPED_TRACE(ignores_term);
    MlxFixture f;
    MlxFixture::link("fake_tool", f.bin, "hf");
    // Keeps the tool running far longer than the test needs, so it cannot finish by itself and
    // send "done" before the cancel.
    f.set("FAKE_TOOL_WAIT", "30");
    f.set("FAKE_TOOL_STDERR", "started\n");
    if (ignores_term) f.set("FAKE_TOOL_IGNORE_TERM", "1");
    f.d.ok("mlx_download", {{"repoId", "a/b"}});
    ASSERT_TRUE(f.d.events.wait_beyond(0));  // "started": the tool runs, its handler set
    f.d.ok("mlx_download_cancel", {{"repoId", "a/b"}});
    if (ignores_term) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      // The single event is still "started": a cancel that has not yet ended the tool announces
      // nothing.
      EXPECT_EQ(f.d.events.count(), 1u);  // still running
      std::shared_ptr<ChildProcess> tool;
      {
        // `process` is guarded by this mutex. The shared pointer is copied out under it, so the
        // handle stays valid after the lock is released, even if the download's thread removes the
        // entry.
        std::lock_guard lock(f.state.mutex);
        ASSERT_TRUE(f.state.downloads.contains("a/b"));
        tool = f.state.downloads["a/b"]->process;
      }
      // SIGKILL cannot be ignored. The end must still be reported as "canceled" and not as an
      // error, because the earlier cancel was recorded before the tool died.
      tool->signal(SIGKILL);
    }
    EXPECT_EQ(f.until_final("mlx://download").back(),
              json({{"repoId", "a/b"}, {"state", "canceled"}, {"message", "취소됨"}}));
    // With the download over, its id is no longer in the map, so a second cancel finds nothing to
    // stop.
    EXPECT_EQ(f.d.error("mlx_download_cancel", {{"repoId", "a/b"}}), "진행 중인 다운로드가 없습니다: a/b");
  }
}

TEST(MlxDownloads, TwoStartsOfOneIdRunOneTool) {
  MlxFixture f;
  MlxFixture::link("fake_tool", f.bin, "hf");
  f.set("FAKE_TOOL_WAIT", "30");
  f.set("FAKE_TOOL_STDERR", "started\n");
  // std::launch::async gives each call its own thread; the default policy could put both off until
  // get(), and they would then run one after the other.
  auto first = std::async(std::launch::async, [&] { return f.d.call("mlx_download", {{"repoId", "a/b"}}); });
  auto second = std::async(std::launch::async, [&] { return f.d.call("mlx_download", {{"repoId", "a/b"}}); });
  Answer a = first.get(), b = second.get();
  // Exactly one may win. This is an ASSERT because the next line uses a.ok to pick the loser's
  // answer, which means nothing if both went the same way.
  ASSERT_NE(a.ok, b.ok);
  EXPECT_EQ((a.ok ? b : a).value, "이미 다운로드 중입니다: a/b");
  ASSERT_TRUE(f.d.events.wait_beyond(0));  // the tool runs
  // The one that started can still be canceled.
  f.d.ok("mlx_download_cancel", {{"repoId", "a/b"}});
  EXPECT_EQ(f.until_final("mlx://download").back()["state"], "canceled");
  // The refused start must not have launched a tool before it noticed the reservation.
  EXPECT_EQ(f.calls().size(), 1u);
  // Another id downloads beside it.
  f.set("FAKE_TOOL_WAIT", "0");
  // With the wait and the output cleared, the next runs end by themselves and send only their
  // final event.
  f.set("FAKE_TOOL_STDERR", "");
  f.d.ok("mlx_download", {{"repoId", "a/b"}});
  f.d.ok("mlx_download", {{"repoId", "c/d"}});
  // Three final events are due on this channel by the end: the cancel's and one for each of the
  // two new downloads. Starting "a/b" again also shows that a canceled id is free for reuse.
  auto second_end = f.until_final("mlx://download", 2);
  EXPECT_EQ(second_end.back()["state"], "done");
}

// Adds a hub cache folder with models of known size. `hub` can be built from `tmp` because the
// base class is constructed before this struct's own members.
struct Cache : MlxFixture {
  std::string hub = tmp.path() + "/hub";
  // Writes a single file of exactly `bytes` bytes, so the size the listing must report is known
  // beforehand. `folder` is the name on disk, with "--" where the id has "/".
  void model(const std::string& folder, std::size_t bytes) {
    testing_support::write_file(hub + "/" + folder + "/snapshots/r/config.json", std::string(bytes, 'x'));
  }
};

TEST(MlxDownloads, ListingTheCache) {
  Cache f;
  f.model("models--mlx-community--Qwen2.5-7B-Instruct-4bit", 10);
  // A blob counted once; a link to it and a link out of the tree count nothing.
  testing_support::write_file(f.hub + "/models--b--x/blobs/1", std::string(7, 'y'));
  fs::create_directories(f.hub + "/models--b--x/snapshots/r");
  // The target is relative to the link's own folder: "../../blobs/1" from snapshots/r leads to the
  // blob of 7 bytes above. Following the link would count it twice and give 14.
  fs::create_symlink("../../blobs/1", f.hub + "/models--b--x/snapshots/r/w.bin");
  fs::create_symlink("/etc", f.hub + "/models--b--x/etc");
  f.model("models--A--y", 1);
  f.model("models--a--z", 2);
  // Nothing follows the prefix here, yet the folder is listed, with an empty id and size 0.
  fs::create_directories(f.hub + "/models--");
  // The name fits but this is a plain file, so it must not appear; neither may the data set folder
  // and version.txt below.
  testing_support::write_file(f.hub + "/models--plain--file", "x");
  f.model("datasets--org--set", 5);
  testing_support::write_file(f.hub + "/version.txt", "1");
  json list = f.d.ok("mlx_list_models", json::object());
  std::vector<std::pair<std::string, std::uint64_t>> got;
  for (const auto& m : list) {
    got.emplace_back(m["repoId"], m["sizeBytes"]);
    // Turns the id back into its folder name to check the path: "a/z" becomes "models--a--z". The
    // loop ends because the replacement text contains no slash.
    EXPECT_EQ(m["path"], f.hub + "/models--" + [&] {
      std::string s = m["repoId"];
      for (std::size_t i; (i = s.find('/')) != std::string::npos;) s.replace(i, 1, "--");
      return s;
    }());
  }
  // The vectors are compared in order, so this checks the sorting too: by lower-cased id the empty
  // one comes first, then a/y, a/z, b/x and the long one.
  std::vector<std::pair<std::string, std::uint64_t>> want = {
      {"", 0}, {"A/y", 1}, {"a/z", 2}, {"b/x", 7}, {"mlx-community/Qwen2.5-7B-Instruct-4bit", 10}};
  EXPECT_EQ(got, want);
}

TEST(MlxDownloads, ListingWithoutACacheAndThroughHfHome) {
  Cache f;
  // No cache folder has been made yet; that gives an empty list, not an error.
  EXPECT_EQ(f.d.ok("mlx_list_models", json::object()), json::array());
  // An empty value hands the choice on to HF_HOME, below which "hub" is added.
  f.set("HF_HUB_CACHE", "");
  f.set("HF_HOME", f.tmp.path() + "/hfhome");
  // The file lies directly in the model's folder, without snapshots or blobs, and its 3 bytes
  // still count.
  testing_support::write_file(f.tmp.path() + "/hfhome/hub/models--o--n/x", "abc");
  json list = f.d.ok("mlx_list_models", json::object());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["repoId"], "o/n");
  EXPECT_EQ(list[0]["sizeBytes"], 3);
}

TEST(MlxDownloads, Deleting) {
  Cache f;
  // A plain file in the folder's place does not count as a cached model: the command reports not
  // found and leaves the file alone.
  testing_support::write_file(f.hub + "/models--org--name", "not a folder");
  EXPECT_EQ(f.d.error("mlx_delete_model", {{"repoId", "org/name"}}), "캐시에서 모델을 찾을 수 없습니다: org/name");
  EXPECT_TRUE(fs::exists(f.hub + "/models--org--name"));
  f.model("models--o--n", 3);
  testing_support::write_file(f.tmp.path() + "/outside/keep", "k");
  // The removal must take away the link itself and not descend through it, or the file kept
  // outside would be lost.
  fs::create_symlink(f.tmp.path() + "/outside", f.hub + "/models--o--n/link");
  f.d.ok("mlx_delete_model", {{"repoId", "o/n"}});
  EXPECT_FALSE(fs::exists(f.hub + "/models--o--n"));
  EXPECT_TRUE(fs::exists(f.tmp.path() + "/outside/keep"));
  // Every "/" becomes "--": the target stays a direct child of the cache.
  fs::create_directories(f.tmp.path() + "/victim");
  // The id maps to the single name "models--..--..--victim", which does not exist, so the answer
  // is not found, with the id as it was given.
  EXPECT_EQ(f.d.error("mlx_delete_model", {{"repoId", "../../victim"}}), "캐시에서 모델을 찾을 수 없습니다: ../../victim");
  EXPECT_TRUE(fs::exists(f.tmp.path() + "/victim"));
}

// Provisioned with the fake uv, the runtime's python downloads through the fake huggingface_hub
// into the cache, where the listing finds it.
TEST(MlxDownloads, TheRuntimesPythonDownloadsIntoTheCache) {
  Cache f;
  MlxFixture::link("fake_uv", f.tools, "uv");
  // Provisioning reads the package list before it runs uv and fails when it is missing.
  testing_support::write_file(f.tools + "/mlx-requirements-cpu.txt", "mlx-lm==1.0\n");
  f.d.ok("mlx_runtime_provision", json::object());
  // The download has to wait for this: the runtime's python is chosen only once its file exists in
  // the virtual environment.
  ASSERT_EQ(f.until_final("mlx://provision").back()["state"], "done");
  f.d.ok("mlx_download", {{"repoId", "mlx-community/tiny"}});
  auto events = f.until_final("mlx://download");
  // Three progress events and the final one are the minimum. The first three are checked by
  // position and the end through back(), so further lines in between do no harm.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[0]["percent"], 0);
  EXPECT_EQ(events[1]["percent"], 50);
  EXPECT_EQ(events[2]["percent"], 100);
  EXPECT_EQ(events.back()["state"], "done");
  EXPECT_TRUE(fs::exists(f.hub + "/models--mlx-community--tiny/snapshots/0123abcd/config.json"));
  json list = f.d.ok("mlx_list_models", json::object());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["repoId"], "mlx-community/tiny");
}

}  // namespace
}  // namespace orvane::mlx_testing
