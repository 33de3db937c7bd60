#pragma once

#include <mutex>
#include <set>
#include <string>

namespace orvane {

// The folders whose files the preview scheme may serve.
struct PreviewState {
  std::mutex mutex;
  std::set<std::string> folders;
};

}  // namespace orvane
