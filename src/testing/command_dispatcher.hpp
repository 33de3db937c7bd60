// A dispatcher for tests with only the commands they choose: the feature states, a recording
// event sink, and calls made through the dispatcher's JSON interface that wait for their answer.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/dispatcher.hpp"
#include "lib/managed_state.hpp"
#include "testing/recording_sink.hpp"

namespace orvane::testing_support {

class CommandDispatcher {
 public:
  // Creates the feature states, then calls each registration (`register_<feature>_commands`) on
  // the new dispatcher.
  explicit CommandDispatcher(std::initializer_list<std::function<void(Dispatcher&)>> registrations);
  ~CommandDispatcher();  // shuts the dispatcher down
  CommandDispatcher(const CommandDispatcher&) = delete;
  CommandDispatcher& operator=(const CommandDispatcher&) = delete;

  // The answer to a call from the window "main"; a test failure (and an error answer) when none
  // comes within 10 seconds.
  Answer call(std::string_view name, nlohmann::json args, AnswerForm form = AnswerForm::Value);
  // The whole text of a call that must succeed with a streamed answer (a test failure
  // otherwise, and an empty text).
  std::string streamed(std::string_view name, nlohmann::json args);
  // The result of a call that must succeed (a test failure otherwise).
  nlohmann::json ok(std::string_view name, nlohmann::json args);
  // The message of a call that must fail (a test failure otherwise).
  std::string error(std::string_view name, nlohmann::json args);

  RecordingSink events;
  StateRegistry states;
  std::unique_ptr<Dispatcher> dispatcher;
};

}  // namespace orvane::testing_support
