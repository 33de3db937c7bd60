/*
 * Checks the order, the once-only rule and the containment of exceptions in `Lifecycle`. Each test
 * registers hooks that append to a `ran` vector, drives the lifecycle directly and compares the
 * whole vector at the end. The throwing hook sits between two others, so a run that stopped at it
 * would lack the last entry.
 */
#include "lib/lifecycle.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace orvane {
namespace {

// A state whose 7 turns up in the recorded text ("graph:7"), which shows that the hook received
// the registry passed to the call.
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
  // The repeated call must add nothing; otherwise the three entries would appear twice.
  lifecycle.exit(states);

  EXPECT_EQ(ran, (std::vector<std::string>{"graph:7", "broken", "terminal"}));
}

// Records event names from both ways of emitting in one list and ignores payloads and labels.
struct NoEvents final : EventSink {
  std::vector<std::string> names;
  void emit(std::string_view name, const nlohmann::json&) override { names.emplace_back(name); }
  void emit_to(std::string_view, std::string_view name, const nlohmann::json&) override { names.emplace_back(name); }
};

TEST(Lifecycle, StartRunsEveryHookOnceInOrderWithItsContextPastOneThatThrows) {
  StateRegistry states;
  states.manage(std::make_shared<Marker>());
  NoEvents events;
  Lifecycle lifecycle;
  std::vector<std::string> ran;
  lifecycle.on_start([&](StateRegistry& s, const StartContext& start) {
    ran.push_back("terminal:" + std::to_string(s.get<Marker>().value) + (start.at_launch ? ":launch" : ":quiet"));
  });
  lifecycle.on_start([&](StateRegistry&, const StartContext&) {
    ran.push_back("broken");
    throw std::runtime_error("no bus");
  });
  lifecycle.on_start([&](StateRegistry&, const StartContext& start) {
    // `nullptr` becomes a JSON null payload.
    start.events.emit("pim://started", nullptr);
    ran.push_back("pim");
  });
  // Must not show up in `ran`: starting leaves the exit hooks alone.
  lifecycle.on_exit([&](StateRegistry&) { ran.push_back("exit"); });

  lifecycle.start(states, {.events = events, .at_launch = false});
  // Differs in `at_launch` so that a second run would be visible as "terminal:7:launch".
  lifecycle.start(states, {.events = events, .at_launch = true});

  EXPECT_EQ(ran, (std::vector<std::string>{"terminal:7:quiet", "broken", "pim"}));
  EXPECT_EQ(events.names, (std::vector<std::string>{"pim://started"}));
}

TEST(Lifecycle, WindowHooksRunInOrderForEveryDestroyedWindow) {
  StateRegistry states;
  Lifecycle lifecycle;
  std::vector<std::string> ran;
  lifecycle.on_window_destroyed([&](StateRegistry&, std::string_view label) { ran.push_back("a:" + std::string(label)); });
  // Throws before recording anything, so its only trace is that "b" still follows "a".
  lifecycle.on_window_destroyed([&](StateRegistry&, std::string_view) { throw std::logic_error("x"); });
  lifecycle.on_window_destroyed([&](StateRegistry&, std::string_view label) { ran.push_back("b:" + std::string(label)); });
  lifecycle.on_exit([&](StateRegistry&) { ran.push_back("exit"); });

  lifecycle.window_destroyed(states, "island");
  // A second label shows that the window hooks are kept after their first run, unlike the start
  // and exit hooks.
  lifecycle.window_destroyed(states, "pip-1");

  EXPECT_EQ(ran, (std::vector<std::string>{"a:island", "b:island", "a:pip-1", "b:pip-1"}));
}

}  // namespace
}  // namespace orvane
