// The managed state objects: at most one object per type for the life of the process, created
// at start-up and handed to every command that asks for that type.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

namespace orvane {

class StateRegistry {
 public:
  // Registers `state` for type T. A second object of a type is a programming error.
  template <class T>
  T& manage(std::shared_ptr<T> state) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = states_.emplace(std::type_index(typeid(T)), state);
    if (!inserted) throw std::logic_error(std::string("state already managed: ") + typeid(T).name());
    order_.push_back(std::type_index(typeid(T)));
    return *state;
  }

  // The object of type T, or null when none is registered.
  template <class T>
  std::shared_ptr<T> try_get() const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

  // The object of type T; throws when none is registered.
  template <class T>
  T& get() const {
    auto state = try_get<T>();
    if (!state) throw std::logic_error(std::string("state not managed: ") + typeid(T).name());
    return *state;
  }

  // Types in the order they were registered.
  std::vector<std::type_index> order() const {
    std::lock_guard lock(mutex_);
    return order_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
  std::vector<std::type_index> order_;
};

}  // namespace orvane
