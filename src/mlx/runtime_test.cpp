#include "mlx/runtime.hpp"

#include <future>

#include "mlx/process.hpp"
#include "mlx/test_support.hpp"

namespace orvane::mlx_testing {
namespace {

// The two step labels as runtime.cpp writes them. They begin the progress and error texts, so a
// change there has to be made here too.
const std::string kVenvLabel = "Python 3.12 venv 생성";
const std::string kPipLabel = "MLX 엔진(mlx-lm + mlx-vlm) 설치";

// Error events carry `error` and no `message`, so they are left out.
std::vector<std::string> messages(const std::vector<json>& events) {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.contains("message")) out.push_back(e["message"]);
  return out;
}

// A fixture with a package list beside the tools, which provisioning needs before it runs uv. The
// list has no hashes, so installs from it go without --require-hashes.
struct Runtime : MlxFixture {
  std::string requirements = tools + "/mlx-requirements-cpu.txt";
  Runtime() { testing_support::write_file(requirements, "mlx[cpu]==1.0\nmlx-lm==1.0\nmlx-vlm==1.0\n"); }
};

TEST(MlxRuntime, WithoutUvStatusSaysSoAndProvisionIsRefused) {
  Runtime f;
  // A valid https address replaces the default, and both the status and the refusal must show it.
  f.set("ORVANE_UV_INSTALL_URL", "https://uv.example/uv");
  json status = f.d.ok("mlx_runtime_status", json::object());
  EXPECT_EQ(status, json({{"uvAvailable", false},
                          {"provisioned", false},
                          {"message", "‘uv’ 를 찾을 수 없습니다 — https://uv.example/uv 설치 후 런타임을 설치하세요."}}));
  EXPECT_EQ(f.d.error("mlx_runtime_provision", json::object()),
            "‘uv’ 를 찾을 수 없습니다 — https://uv.example/uv 설치가 필요합니다.");
  // The refusal comes before the flag is claimed, so nothing is left that could block a later
  // attempt.
  EXPECT_FALSE(f.state.provisioning);
}

TEST(MlxRuntime, ProvisionsWithTheUvBesideTheExecutableFromThePinnedList) {
  Runtime f;
  MlxFixture::link("fake_uv", f.tools, "uv");
  MlxFixture::link("fake_tool", f.bin, "uv");  // another uv on PATH, never used
  f.d.ok("mlx_runtime_provision", json::object());
  auto events = f.until_final("mlx://provision");
  const std::string python = f.tmp.path() + "/data/mlx-runtime/venv/bin/python";
  EXPECT_EQ(events.back(), json({{"state", "done"}, {"message", "MLX 런타임 설치 완료"}, {"pythonPath", python}}));
  auto said = messages(events);
  // Each step announces itself with its label and "…" before its first line of output, and the
  // second step starts only after the first has ended.
  std::vector<std::string> expected = {kVenvLabel + "\u2026",
                                       kVenvLabel + ": Using CPython 3.12.8",
                                       kVenvLabel + ": Creating virtual environment at: " + f.tmp.path() +
                                           "/data/mlx-runtime/venv",
                                       kPipLabel + "\u2026",
                                       kPipLabel + ": Resolved 3 packages in 12ms",
                                       kPipLabel + ": Prepared 3 packages",
                                       kPipLabel + ": Installed mlx-lm ====================",
                                       "MLX 런타임 설치 완료"};
  EXPECT_EQ(said, expected);

  auto calls = f.calls();
  ASSERT_EQ(calls.size(), 2u);
  // The full path shows that the copy in the tool folder was run; a uv found on PATH would have
  // been started by its bare name.
  EXPECT_EQ(calls[0]["argv0"], f.tools + "/uv");
  EXPECT_EQ(calls[0]["args"], json({"venv", "--python", "3.12", f.tmp.path() + "/data/mlx-runtime/venv"}));
  EXPECT_EQ(calls[1]["args"], json({"pip", "install", "--python", python, "-r", f.requirements}));

  json status = f.d.ok("mlx_runtime_status", json::object());
  EXPECT_EQ(status, json({{"uvAvailable", true}, {"provisioned", true}, {"pythonPath", python}}));
  EXPECT_TRUE(fs::path(status["pythonPath"].get<std::string>()).string().ends_with("/mlx-runtime/venv/bin/python"));
  // Two levels up from the python is the environment's root, where the first step must have left
  // its `lib` folder.
  EXPECT_TRUE(fs::exists(fs::path(python).parent_path().parent_path() / "lib"));
  EXPECT_FALSE(f.state.provisioning);
}

TEST(MlxRuntime, AHashedListIsInstalledRequiringHashes) {
  Runtime f;
  MlxFixture::link("fake_uv", f.tools, "uv");
  const std::string chosen = f.tmp.path() + "/hashed.txt";
  // A single "--hash=" anywhere in the text switches the option on, even on a continuation line as
  // here.
  testing_support::write_file(chosen, "mlx-lm==1.0 \\\n    --hash=sha256:00ff\n");
  // The setting takes the place of the list the fixture wrote, so the install call must name this
  // path.
  f.set("ORVANE_MLX_REQUIREMENTS", chosen);
  f.d.ok("mlx_runtime_provision", json::object());
  EXPECT_EQ(f.until_final("mlx://provision").back()["state"], "done");
  auto calls = f.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1]["args"],
            json({"pip", "install", "--python", f.tmp.path() + "/data/mlx-runtime/venv/bin/python", "-r", chosen,
                  "--require-hashes"}));
}

TEST(MlxRuntime, ASecondProvisionWhileOneRunsIsRefused) {
  Runtime f;
  MlxFixture::link("fake_uv", f.tools, "uv");
  // Holds the first step open, so the second call arrives while provisioning is still going on.
  f.set("FAKE_UV_VENV_WAIT", "1");
  auto first = std::async(std::launch::async, [&] { return f.d.call("mlx_runtime_provision", json::object()); });
  auto second = std::async(std::launch::async, [&] { return f.d.call("mlx_runtime_provision", json::object()); });
  Answer a = first.get(), b = second.get();
  EXPECT_NE(a.ok, b.ok);
  // The answer that is not ok belongs to the refused call, whichever of the two threads lost.
  EXPECT_EQ((a.ok ? b : a).value, "이미 런타임을 설치 중입니다.");
  auto events = f.until_final("mlx://provision");
  EXPECT_EQ(events.back()["state"], "done");
  // A second run started by mistake would end a little later; the pause lets its final event
  // arrive before the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int finals = 0;
  // Any state other than "installing" is an end, so a stray error would be counted like a second
  // "done".
  for (const auto& e : f.d.events.events())
    if (e.payload.value("state", "") != "installing") ++finals;
  EXPECT_EQ(finals, 1);
  // The flag went down before "done": provisioning again is accepted.
  f.d.ok("mlx_runtime_provision", json::object());
  // The first run's final event is already recorded, so this wait has to reach past it to the
  // second run's.
  EXPECT_EQ(f.until_final("mlx://provision", 1).back()["state"], "done");
}

// A step's standard error and end, and what the listener hears.
TEST(MlxRuntime, StepOutputAndFailures) {
  // One run of the fake uv: the knobs that shape it and what must be heard. For a "done" case only
  // the state of the last event is compared; for an error the whole event.
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> knobs;
    std::vector<std::string> last_messages;  // the pip step's lines after its own
    json final;
  };
  const std::string x300(300, 'x');
  // 160 characters of three bytes each, 480 bytes in all, which shows that the limit counts
  // characters and not bytes.
  const std::string hangul160 = [] {
    std::string s;
    for (int i = 0; i < 160; ++i) s += "가";
    return s;
  }();
  // In the first case "done" has no line end after it and is dropped. In the second, CR LF yields
  // an extra empty line that is not reported, and the blanks around "a" are trimmed. In the third,
  // the 161st character, "나", is cut off.
  std::vector<Case> cases = {
      {"carriage returns, the trailing piece dropped",
       {{"FAKE_UV_PIP_STDERR", "50%\r60%\rdone"}},
       {kPipLabel + ": 50%", kPipLabel + ": 60%"},
       {{"state", "done"}}},
      {"CR LF is one line", {{"FAKE_UV_PIP_STDERR", "  a \r\nb\n"}}, {kPipLabel + ": a", kPipLabel + ": b"}, {{"state", "done"}}},
      {"a long line is cut at 160 characters",
       {{"FAKE_UV_PIP_STDERR", x300 + "\n" + hangul160 + "나\n"}},
       {kPipLabel + ": " + x300.substr(0, 160), kPipLabel + ": " + hangul160},
       {{"state", "done"}}},
      {"a signal", {{"FAKE_UV_PIP_SIGNAL", "KILL"}}, {}, {{"state", "error"}, {"error", kPipLabel + " 실패 (exit None)"}}},
      {"an exit code", {{"FAKE_UV_PIP_EXIT", "3"}}, {}, {{"state", "error"}, {"error", kPipLabel + " 실패 (exit Some(3))"}}},
      {"the first step fails, the second never runs",
       {{"FAKE_UV_VENV_EXIT", "1"}},
       {},
       {{"state", "error"}, {"error", kVenvLabel + " 실패 (exit Some(1))"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Runtime f;
    MlxFixture::link("fake_uv", f.tools, "uv");
    for (const auto& [k, v] : c.knobs) f.set(k, v);
    f.d.ok("mlx_runtime_provision", json::object());
    auto events = f.until_final("mlx://provision");
    json last = events.back();
    if (c.final["state"] == "done") {
      EXPECT_EQ(last["state"], "done");
      auto said = messages(events);
      // Takes off the message of the "done" event itself, so the pip step's lines are now at the
      // end.
      said.pop_back();
      ASSERT_GE(said.size(), c.last_messages.size());
      // Only the tail is compared, since the lines of the first step and the pip step's own
      // announcement come before it.
      EXPECT_EQ(std::vector<std::string>(said.end() - c.last_messages.size(), said.end()), c.last_messages);
    } else {
      EXPECT_EQ(last, c.final);
    }
    if (c.name.starts_with("the first step")) {
      // One logged call means that the pip step was never started after the failure.
      EXPECT_EQ(f.calls().size(), 1u);
      EXPECT_EQ(messages(events).back(), kVenvLabel + ": Creating virtual environment at: " + f.tmp.path() +
                                             "/data/mlx-runtime/venv");
    }
    EXPECT_FALSE(f.state.provisioning);
  }
}

TEST(MlxRuntime, FailuresBeforeTheSteps) {
  {
    Runtime f;  // the data folder is a plain file
    MlxFixture::link("fake_uv", f.tools, "uv");
    // Making a folder below a plain file fails with ENOTDIR, which is error 20 on Linux.
    testing_support::write_file(f.tmp.path() + "/data", "");
    // The command still succeeds, because the folder is made on the provisioning thread; the
    // failure can only show up as an event.
    f.d.ok("mlx_runtime_provision", json::object());
    EXPECT_EQ(f.until_final("mlx://provision").back(),
              json({{"state", "error"}, {"error", "디렉터리 생성 실패: Not a directory (os error 20)"}}));
  }
  {
    Runtime f;  // no package list
    MlxFixture::link("fake_uv", f.tools, "uv");
    fs::remove(f.requirements);
    f.d.ok("mlx_runtime_provision", json::object());
    EXPECT_EQ(f.until_final("mlx://provision").back(),
              json({{"state", "error"}, {"error", "MLX 패키지 목록을 읽을 수 없습니다: " + f.requirements}}));
    // The list is opened before the first step, so uv must not have run at all.
    EXPECT_TRUE(f.calls().empty());
  }
}

TEST(MlxRuntime, TheGpuChoosesThePackageList) {
  struct Case {
    std::string nvidia_smi;  // the fake's script; empty: none on PATH
    std::string file;
  };
  // The third script is found and prints a line, but it exits with 6 and names no GPU, so it
  // counts as having none.
  std::vector<Case> cases = {
      {"", "mlx-requirements-cpu.txt"},
      {"#!/bin/sh\necho 'GPU 0: NVIDIA L4 (UUID: GPU-1)'\n", "mlx-requirements-cuda12.txt"},
      {"#!/bin/sh\necho 'No devices found.'\nexit 6\n", "mlx-requirements-cpu.txt"},
  };
  for (const auto& c : cases) {
    Runtime f;
    if (!c.nvidia_smi.empty()) {
      testing_support::write_file(f.bin + "/nvidia-smi", c.nvidia_smi);
      // A written file is not executable by itself, and the script has to be found on PATH and
      // run.
      fs::permissions(f.bin + "/nvidia-smi", fs::perms::owner_all);
    }
    // The fake scripts need sh from the system.
    f.set("PATH", f.bin + ":/bin:/usr/bin");
    // Calls the chooser directly; no provisioning is needed to see which list it picks.
    EXPECT_EQ(mlx::requirements_file(f.state.places), fs::path(f.tools) / c.file);
  }
}

// Reads the lists from the source tree, so an entry without an exact version fails here and not at
// a user's install.
TEST(MlxRuntime, TheShippedListsPinExactVersions) {
  for (const char* name : {"mlx-requirements-cpu.txt", "mlx-requirements-cuda12.txt"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(ORVANE_MLX_SOURCE) + "/" + name);
    ASSERT_TRUE(in);
    int packages = 0;
    for (std::string line; std::getline(in, line);) {
      // Blank lines, comments and indented hash continuations are not packages; what remains must
      // name one version with "==".
      if (line.empty() || line[0] == '#' || line.starts_with("    --hash=")) continue;
      ++packages;
      EXPECT_NE(line.find("=="), std::string::npos) << line;
      EXPECT_EQ(line.find("-U"), std::string::npos) << line;
    }
    // Without a minimum, an empty list would pass, since the loop above would have nothing to
    // check.
    EXPECT_GE(packages, 3);
  }
}

}  // namespace
}  // namespace orvane::mlx_testing
