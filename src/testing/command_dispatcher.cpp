/*
 * Runs commands on a real dispatcher and turns its answers, given through a callback, into plain
 * return values. The constructor fills `states` before the dispatcher is built on it, and
 * registers the commands last. `ok`, `streamed` and `error` go through `call`, which blocks on a
 * future, and then check the outcome. A failed check is recorded but does not stop the test, so
 * they still return a value.
 */
#include "testing/command_dispatcher.hpp"

#include "lib/states/feature_states.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace orvane::testing_support {

using nlohmann::json;

CommandDispatcher::CommandDispatcher(std::initializer_list<std::function<void(Dispatcher&)>> registrations) {
  manage_feature_states(states);
  dispatcher = std::make_unique<Dispatcher>(states, events);
  for (const auto& register_commands : registrations) register_commands(*dispatcher);
}

CommandDispatcher::~CommandDispatcher() { dispatcher->shutdown(); }

Answer CommandDispatcher::call(std::string_view name, json args, AnswerForm form) {
  // Shared because the callback must be copyable, which a promise is not, and because an answer
  // may come after the 10 seconds, when this function has already returned.
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  dispatcher->dispatch(
      name, std::move(args), "main", [promise](Answer a) { promise->set_value(std::move(a)); }, form);
  if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << name << ": no answer";
    return Answer::error("no answer");
  }
  return future.get();
}

json CommandDispatcher::ok(std::string_view name, json args) {
  Answer a = call(name, args);
  EXPECT_TRUE(a.ok) << name << " " << args.dump() << " failed: " << a.value.dump();
  return a.value;
}

std::string CommandDispatcher::streamed(std::string_view name, json args) {
  Answer a = call(name, args, AnswerForm::Stream);
  EXPECT_TRUE(a.ok && a.stream) << name << " " << args.dump() << " gave no stream: " << a.value.dump();
  return a.ok && a.stream ? drain(*a.stream) : std::string();
}

std::string CommandDispatcher::error(std::string_view name, json args) {
  Answer a = call(name, args);
  EXPECT_FALSE(a.ok) << name << " " << args.dump() << " succeeded: " << a.value.dump();
  return a.value.is_string() ? a.value.get<std::string>() : a.value.dump();
}

}  // namespace orvane::testing_support
