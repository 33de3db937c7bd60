// The turns of the link previews' fetches: at most `running` pages fetched at once in all and
// `per_host` from any one host, so that slow pages of a few hosts never hold the previews of
// the others; the rest wait in order of arrival. Past `capacity` requests (waiting or running)
// a new one is refused at once.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace orvane::bridge {

class FetchQueue {
 public:
  struct Limits {
    unsigned running = 16;
    unsigned per_host = 2;
    unsigned capacity = 64;
  };

  explicit FetchQueue(Limits limits);

  // Takes a request for `host` and calls `start` (at once, on this thread) when it may run,
  // else once its turn comes (on the thread that calls finished()). None when the queue is full
  // (`start` is not kept); otherwise the request's number.
  std::optional<std::uint64_t> enter(const std::string& host, std::function<void()> start);

  // The waiting request `id` gives up its turn: true when it was still waiting (its `start` is
  // then never called), false once it has started.
  bool leave(std::uint64_t id);

  // A started request of `host` has ended: the turns it held go to the oldest requests that may
  // run now, whose `start` is called here.
  void finished(const std::string& host);

  // Drops every waiting request without starting it (the server stops).
  void clear();

 private:
  struct Waiting {
    std::uint64_t id;
    std::string host;
    std::function<void()> start;
  };

  bool may_run(const std::string& host) const;

  const Limits limits_;
  std::mutex mutex_;
  std::list<Waiting> waiting_;  // oldest first
  std::map<std::string, unsigned> by_host_;
  unsigned running_ = 0;
  std::uint64_t next_id_ = 0;
};

}  // namespace orvane::bridge
