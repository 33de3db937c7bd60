// What the C++ benchmarks that drive commands through the dispatcher share: an event sink that
// drops everything, and a call that waits for its answer and ends the run on a failure.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "lib/dispatcher.hpp"
#include "lib/events.hpp"

namespace orvane_bench {

struct NullSink : orvane::EventSink {
  void emit(std::string_view, const nlohmann::json&) override {}
  void emit_to(std::string_view, std::string_view, const nlohmann::json&) override {}
};

inline nlohmann::json call(orvane::Dispatcher& d, const char* name, nlohmann::json args) {
  std::promise<orvane::Answer> promise;
  auto future = promise.get_future();
  d.dispatch(name, std::move(args), "main", [&](orvane::Answer a) { promise.set_value(std::move(a)); });
  auto answer = future.get();
  if (!answer.ok) {
    std::fprintf(stderr, "%s failed: %s\n", name, answer.value.dump().c_str());
    std::exit(1);
  }
  return std::move(answer.value);  // a member is copied unless moved
}

}  // namespace orvane_bench
