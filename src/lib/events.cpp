#include "lib/events.hpp"

#include <algorithm>

namespace orvane {

namespace {
constexpr std::string_view kIslandWindow = "island";
}

bool is_island_event(std::string_view name) { return name == "island://status" || name == "island://outside-click"; }

void WindowEventRouter::add_window(std::string label, Deliver deliver) {
  auto target = std::make_shared<const Target>(Target{std::move(label), std::move(deliver)});
  std::lock_guard lock(mutex_);
  auto same = std::find_if(targets_.begin(), targets_.end(), [&](const auto& t) { return t->label == target->label; });
  if (same != targets_.end()) {
    *same = std::move(target);
  } else {
    targets_.push_back(std::move(target));
  }
}

void WindowEventRouter::remove_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  std::erase_if(targets_, [&](const auto& t) { return t->label == label; });
}

std::vector<std::string> WindowEventRouter::labels() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& t : targets_) labels.push_back(t->label);
  return labels;
}

template <class Wanted>
void WindowEventRouter::route(std::string_view name, const nlohmann::json& payload, Wanted wanted) {
  std::vector<std::shared_ptr<const Target>> receivers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& t : targets_) {
      if (wanted(t->label)) receivers.push_back(t);
    }
  }
  if (receivers.empty()) return;
  const std::string event(name);
  const std::string text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  for (const auto& t : receivers) {
    try {
      t->deliver(event, text);
    } catch (...) {
      // One window failing to take the event does not keep it from the others.
    }
  }
}

void WindowEventRouter::emit(std::string_view name, const nlohmann::json& payload) {
  if (is_island_event(name)) {
    route(name, payload, [](std::string_view label) { return label == kIslandWindow; });
  } else {
    route(name, payload, [](std::string_view) { return true; });
  }
}

void WindowEventRouter::emit_to(std::string_view label, std::string_view name, const nlohmann::json& payload) {
  route(name, payload, [label](std::string_view l) { return l == label; });
}

}  // namespace orvane
