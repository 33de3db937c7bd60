#pragma once

#include <mutex>
#include <string>

namespace orvane {

// The UI language code the front end last sent; any value but "ko" and "ja" reads as English.
class UiLangState {
 public:
  void set(std::string code) {
    std::lock_guard lock(mutex_);
    code_ = std::move(code);
  }
  std::string raw() const {
    std::lock_guard lock(mutex_);
    return code_;
  }
  // "ko", "ja" or "en".
  std::string effective() const {
    auto code = raw();
    return code == "ko" || code == "ja" ? code : "en";
  }

 private:
  mutable std::mutex mutex_;
  std::string code_;
};

}  // namespace orvane
