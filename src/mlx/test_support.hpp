// What the local-model tests share: a dispatcher with the local-model commands whose places are
// temporary folders, the fakes linked into them, and waits for a run's final event.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "mlx/commands.hpp"
#include "mlx/state.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/files.hpp"
#include "testing/temp_dir.hpp"

namespace orvane::mlx_testing {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::Event;

inline const std::string kTestdata = ORVANE_MLX_TESTDATA;

struct MlxFixture {
  testing_support::TempDir tmp;
  testing_support::CommandDispatcher d{{register_mlx_commands}};
  MlxState& state = d.states.get<MlxState>();
  std::string tools = tmp.path() + "/tools";  // beside the "executable"
  std::string bin = tmp.path() + "/bin";      // the PATH
  std::string log = tmp.path() + "/calls.log";

  MlxFixture() {
    fs::create_directories(tools);
    fs::create_directories(bin);
    state.places.tool_dir = tools;
    state.places.data_dir = tmp.path() + "/data";
    set("PATH", bin);
    set("HOME", tmp.path() + "/home");
    set("HF_HUB_CACHE", tmp.path() + "/hub");
    unset("HF_HOME");
    set("FAKE_UV_LOG", log);
    set("FAKE_TOOL_LOG", log);
    set("ORVANE_MLX_REQUIREMENTS", std::nullopt);
  }

  void set(const std::string& name, std::optional<std::string> value) {
    state.places.env.emplace_back(name, std::move(value));
  }
  void unset(const std::string& name) { set(name, std::nullopt); }

  // `fake` (a file of testdata) linked into `dir` as `name`.
  static void link(const std::string& fake, const std::string& dir, const std::string& name) {
    fs::create_symlink(kTestdata + "/" + fake, dir + "/" + name);
  }

  // The calls the fakes logged, in order.
  std::vector<json> calls() const {
    std::vector<json> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(json::parse(line));
    return out;
  }

  // The events named `name` up to and including the first final one (a state other than
  // "installing" and "downloading"), waiting for it; a test failure when none comes in 20 s.
  std::vector<json> until_final(const std::string& name, std::size_t skip_finals = 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      std::vector<json> out;
      std::size_t finals = 0;
      for (const Event& e : d.events.events()) {
        if (e.name != name) continue;
        out.push_back(e.payload);
        std::string s = e.payload.value("state", "");
        if (s != "installing" && s != "downloading" && finals++ == skip_finals) return out;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "no final " << name << " event";
        return out;
      }
      d.events.wait_beyond(d.events.count(), std::chrono::milliseconds(200));
    }
  }
};

}  // namespace orvane::mlx_testing
