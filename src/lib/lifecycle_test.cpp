#include "lib/lifecycle.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace orvane {
namespace {

struct Marker {
  int value = 7;
};

TEST(Lifecycle, ExitRunsEveryTeardownOnceInOrderPastOneThatThrows) {
  StateRegistry states;
  states.manage(std::make_shared<Marker>());
  Lifecycle lifecycle;
  std::vector<std::string> ran;
  lifecycle.on_exit([&](StateRegistry& s) { ran.push_back("graph:" + std::to_string(s.get<Marker>().value)); });
  lifecycle.on_exit([&](StateRegistry&) {
    ran.push_back("broken");
    throw std::runtime_error("disk gone");
  });
  lifecycle.on_exit([&](StateRegistry&) { ran.push_back("terminal"); });

  lifecycle.exit(states);
  lifecycle.exit(states);

  EXPECT_EQ(ran, (std::vector<std::string>{"graph:7", "broken", "terminal"}));
}

TEST(Lifecycle, WindowHooksRunInOrderForEveryDestroyedWindow) {
  StateRegistry states;
  Lifecycle lifecycle;
  std::vector<std::string> ran;
  lifecycle.on_window_destroyed([&](StateRegistry&, std::string_view label) { ran.push_back("a:" + std::string(label)); });
  lifecycle.on_window_destroyed([&](StateRegistry&, std::string_view) { throw std::logic_error("x"); });
  lifecycle.on_window_destroyed([&](StateRegistry&, std::string_view label) { ran.push_back("b:" + std::string(label)); });
  lifecycle.on_exit([&](StateRegistry&) { ran.push_back("exit"); });

  lifecycle.window_destroyed(states, "island");
  lifecycle.window_destroyed(states, "pip-1");

  EXPECT_EQ(ran, (std::vector<std::string>{"a:island", "b:island", "a:pip-1", "b:pip-1"}));
}

}  // namespace
}  // namespace orvane
