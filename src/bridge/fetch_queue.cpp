/*
 * Limits how many jobs run at once, in all and for each host, and keeps the rest waiting in order
 * of arrival. A job let in by enter or finished owes one finished call with the same host, which
 * frees its place and starts those that now fit. Start callbacks run after the mutex is released,
 * so they may call the queue themselves.
 */
#include "bridge/fetch_queue.hpp"

#include <algorithm>
#include <vector>

namespace orvane::bridge {

FetchQueue::FetchQueue(Limits limits)
    : limits_{std::max(1u, limits.running), std::max(1u, limits.per_host), std::max(1u, limits.capacity)} {}

// The caller must hold mutex_.
bool FetchQueue::may_run(const std::string& host) const {
  if (running_ >= limits_.running) return false;
  auto it = by_host_.find(host);
  return it == by_host_.end() || it->second < limits_.per_host;
}

std::optional<std::uint64_t> FetchQueue::enter(const std::string& host, std::function<void()> start) {
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    if (running_ + waiting_.size() >= limits_.capacity) return std::nullopt;
    id = next_id_++;
    if (!may_run(host)) {
      waiting_.push_back({id, host, std::move(start)});
      return id;
    }
    ++running_;
    ++by_host_[host];
  }
  start();
  return id;
}

bool FetchQueue::leave(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(waiting_.begin(), waiting_.end(), [id](const Waiting& w) { return w.id == id; });
  if (it == waiting_.end()) return false;
  waiting_.erase(it);
  return true;
}

void FetchQueue::finished(const std::string& host) {
  std::vector<std::function<void()>> starts;
  {
    std::lock_guard lock(mutex_);
    if (running_ > 0) --running_;
    if (auto it = by_host_.find(host); it != by_host_.end() && --it->second == 0) by_host_.erase(it);
    for (auto it = waiting_.begin(); it != waiting_.end() && running_ < limits_.running;) {
      // A job whose host is full is passed over, so it does not block later jobs for other hosts.
      if (!may_run(it->host)) {
        ++it;
        continue;
      }
      ++running_;
      ++by_host_[it->host];
      starts.push_back(std::move(it->start));
      it = waiting_.erase(it);
    }
  }
  for (auto& start : starts) start();
}

void FetchQueue::clear() {
  // Declared before the lock, so the dropped callbacks are destroyed after the mutex is released.
  std::list<Waiting> dropped;
  std::lock_guard lock(mutex_);
  dropped.swap(waiting_);
}

}  // namespace orvane::bridge
