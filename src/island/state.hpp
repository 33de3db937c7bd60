#pragma once

#include <mutex>

#include <nlohmann/json.hpp>

namespace orvane {

// The island window's last status (null until the main window sends one).
struct IslandState {
  std::mutex mutex;
  nlohmann::json status = nullptr;
};

}  // namespace orvane
