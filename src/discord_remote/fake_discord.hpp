// A stand-in for Discord's channel messages on 127.0.0.1, for the relay's tests: channels holding
// messages, GET "?limit=1" and "?after=<id>&limit=50" answered newest first as Discord does, POST
// creating a message (or answered from a script), and what was posted.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/fake_web.hpp"

namespace orvane::discord_remote::testing {

class FakeDiscord {
 public:
  using Page = testing_support::FakeWeb::Page;
  using Request = testing_support::FakeWeb::Request;

  std::string api_base() const { return web_.url("/api/v10"); }

  // Makes `channel` known (its path answered); idempotent.
  void open(const std::string& channel) {
    {
      std::lock_guard lock(mutex_);
      if (!channels_.emplace(channel, Channel{}).second) return;
    }
    web_.script("/api/v10/channels/" + channel + "/messages",
                [this, channel](const Request& r) { return answer(channel, r); });
  }

  // A message in `channel` from `author` (a JSON author record), with the next id.
  std::string add(const std::string& channel, nlohmann::json author, const std::string& content) {
    open(channel);
    std::lock_guard lock(mutex_);
    const std::string id = std::to_string(++last_id_);
    channels_[channel].messages.push_back({{"id", id}, {"content", content}, {"author", std::move(author)}});
    return id;
  }

  // The next answers to GETs (or POSTs) of `channel`, in order, instead of the usual ones.
  void script_get(const std::string& channel, Page page) {
    open(channel);
    std::lock_guard lock(mutex_);
    channels_[channel].gets.push_back(std::move(page));
  }
  void script_post(const std::string& channel, std::function<Page(const Request&)> answer) {
    open(channel);
    std::lock_guard lock(mutex_);
    channels_[channel].posts.push_back(std::move(answer));
  }

  // The bodies posted into `channel` and answered as created.
  std::vector<nlohmann::json> posted(const std::string& channel) const {
    std::lock_guard lock(mutex_);
    auto it = channels_.find(channel);
    return it == channels_.end() ? std::vector<nlohmann::json>{} : it->second.posted;
  }

  // The GET targets asked of `channel`, in order.
  std::vector<std::string> polls(const std::string& channel) const {
    std::vector<std::string> out;
    const std::string path = "/api/v10/channels/" + channel + "/messages";
    for (const auto& r : web_.requests())
      if (r.method == "GET" && r.target.rfind(path, 0) == 0) out.push_back(r.target.substr(path.size()));
    return out;
  }

  std::vector<Request> requests() const { return web_.requests(); }

 private:
  struct Channel {
    std::vector<nlohmann::json> messages;  // oldest first
    std::deque<Page> gets;
    std::deque<std::function<Page(const Request&)>> posts;
    std::vector<nlohmann::json> posted;
  };

  // Whether decimal id `a` is greater than `b` (ids of any length).
  static bool after(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() > b.size() : a > b;
  }

  Page answer(const std::string& channel, const Request& request) {
    std::unique_lock lock(mutex_);
    Channel& c = channels_[channel];
    const Page json_headers{200, {{"Content-Type", "application/json"}}, "", {}};
    if (request.method == "POST") {
      if (!c.posts.empty()) {
        auto script = std::move(c.posts.front());
        c.posts.pop_front();
        lock.unlock();
        return script(request);
      }
      c.posted.push_back(nlohmann::json::parse(request.body));
      Page page = json_headers;
      page.body = nlohmann::json{{"id", std::to_string(++last_id_)}, {"channel_id", channel}}.dump();
      return page;
    }
    if (!c.gets.empty()) {
      Page page = std::move(c.gets.front());
      c.gets.pop_front();
      return page;
    }
    const std::string query = request.target.substr(request.target.find('?') + 1);
    nlohmann::json list = nlohmann::json::array();
    if (query == "limit=1") {
      if (!c.messages.empty()) list.push_back(c.messages.back());
    } else {
      const std::string cursor = query.substr(6, query.find('&') - 6);  // "after=<id>&limit=50"
      for (auto it = c.messages.rbegin(); it != c.messages.rend() && list.size() < 50; ++it)
        if (after((*it)["id"].get<std::string>(), cursor)) list.push_back(*it);
    }
    Page page = json_headers;
    page.body = list.dump();
    return page;
  }

  mutable std::mutex mutex_;
  std::map<std::string, Channel> channels_;
  std::uint64_t last_id_ = 1000;
  testing_support::FakeWeb web_;  // last: its connections end before the channels go
};

// Waits for `done`, polling; whether it came within `patience`.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds patience = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

}  // namespace orvane::discord_remote::testing
