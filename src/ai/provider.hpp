// An AI provider as the back end serves it: its id (the front end's provider id, "nvidia",
// "claude-cli", ...), the relay of a JSON POST to its API for the front end's clients, and the
// usage it reports. A provider offers only what it has: the defaults relay nothing and report
// no usage. The registry holds the providers of the process, each id once; it is filled at
// start-up and read by the commands from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::ai {

// One JSON POST to a provider's API, with exactly the caller's headers.
struct RelayRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// What came back: any HTTP status (an error status is an answer, not a failure) and the body.
struct RelayResponse {
  std::uint16_t status = 0;
  std::string body;
};

class Provider {
 public:
  virtual ~Provider() = default;
  // The provider's id; never empty.
  virtual std::string id() const = 0;
  // Whether this provider relays a request to `url` (default: none).
  virtual bool relays(std::string_view url) const;
  // Sends the request and waits for the whole answer, on the calling thread (a blocking-work
  // thread). Throws std::runtime_error with a plain English message when no answer came; the
  // default throws that the provider relays nothing.
  virtual RelayResponse relay(const RelayRequest& request);
  // The provider's usage as the usage views read it, or nothing when it reports none (default).
  virtual std::optional<nlohmann::json> usage();
};

class ProviderRegistry {
 public:
  // Adds a provider. Throws std::invalid_argument for a null provider, an empty id or an id
  // already registered.
  void add(std::shared_ptr<Provider> provider);
  // The provider with `id`, or null.
  std::shared_ptr<Provider> find(std::string_view id) const;
  // The first provider (in registration order) that relays `url`, or null.
  std::shared_ptr<Provider> relay_for(std::string_view url) const;
  // The ids, in registration order.
  std::vector<std::string> ids() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Provider>> providers_;
};

}  // namespace orvane::ai
