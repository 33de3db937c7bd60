// The graph commands through the dispatcher, over a data folder of the test's own
// (XDG_DATA_HOME, set while no call runs), for the tests of the framed commands.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "graph_db/commands.hpp"
#include "graph_db/state.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/temp_dir.hpp"

namespace orvane::graph::testing {

// Points XDG_DATA_HOME at a folder for its lifetime.
class DataHome {
 public:
  explicit DataHome(const std::string& path) {
    if (const char* old = getenv("XDG_DATA_HOME")) old_ = old;
    setenv("XDG_DATA_HOME", path.c_str(), 1);
  }
  ~DataHome() {
    if (old_) setenv("XDG_DATA_HOME", old_->c_str(), 1); else unsetenv("XDG_DATA_HOME");
  }

 private:
  std::optional<std::string> old_;
};

class GraphCommandsTest : public ::testing::Test {
 protected:
  using json = nlohmann::json;

  GraphDbState& state() { return commands.states.get<GraphDbState>(); }
  json ok(std::string_view name, json args) { return commands.ok(name, std::move(args)); }
  std::string error(std::string_view name, json args) { return commands.error(name, std::move(args)); }
  json open(const std::string& root) { return ok("graphdb_open", {{"root", root}}); }
  // The result of a console query that must succeed, and the message of one that must fail.
  json query(const std::string& cypher) { return ok("graphdb_query", {{"cypher", cypher}}); }
  std::string query_error(const std::string& cypher) { return error("graphdb_query", {{"cypher", cypher}}); }
  // The rows of a console query.
  json rows(const std::string& cypher) { return query(cypher)["rows"]; }
  // A call whose arguments are JSON text, parsed as a window's are.
  Answer call_text(std::string_view name, std::string_view text) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    commands.dispatcher->dispatch_parsed(name, CallArgs::parse(text), "main",
                                  [promise](Answer a) { promise->set_value(std::move(a)); });
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return Answer::error("no answer");
    return future.get();
  }
  // Calls given as JSON text, each answered with its expected error, or successfully when none.
  struct TextCall {
    const char* command;
    const char* args;
    const char* error;  // null: succeeds
  };
  template <std::size_t N>
  void expect_answers(const TextCall (&calls)[N]) {
    for (const auto& c : calls) {
      auto answer = call_text(c.command, c.args);
      if (c.error) {
        EXPECT_FALSE(answer.ok) << c.args;
        EXPECT_EQ(answer.value, c.error) << c.args;
      } else {
        EXPECT_TRUE(answer.ok) << c.args << ": " << answer.value;
      }
    }
  }

  orvane::testing_support::TempDir tmp;
  DataHome home{tmp.path() + "/data"};
  orvane::testing_support::CommandDispatcher commands{{orvane::register_graph_db_commands}};
};

}  // namespace orvane::graph::testing
