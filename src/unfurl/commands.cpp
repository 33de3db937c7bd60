/*
 * Connects the web-fetch functions to the dispatcher and lets the application's exit cancel them.
 * Handlers turn command arguments into a blocking call and its result into JSON, sharing one
 * immutable copy of the settings. The environment-based registration and the exit hook meet in a
 * single process-wide flag.
 */
#include "unfurl/commands.hpp"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

namespace {

using nlohmann::json;

// Callers must get the same flag, or the exit hook would set one that no fetch watches. Nothing
// here sets it back to false.
std::shared_ptr<std::atomic<bool>> process_stopping() {
  static auto stopping = std::make_shared<std::atomic<bool>>(false);
  return stopping;
}

}  // namespace

void register_web_fetch_commands(Dispatcher& dispatcher, unfurl::WebFetchSettings settings) {
  auto shared = std::make_shared<const unfurl::WebFetchSettings>(std::move(settings));
  dispatcher.register_command("http_fetch_text", [shared](const Args& args, const CallContext&) -> json {
    return unfurl::to_json(unfurl::fetch_text_blocking(args.get<std::string>("url"), *shared));
  });
  dispatcher.register_command("http_post_json", [shared](const Args& args, const CallContext&) -> json {
    std::vector<std::pair<std::string, std::string>> headers;
    // A header value that is not a JSON string throws here, before anything is sent.
    for (const auto& [name, value] : args.value("headers").items()) headers.emplace_back(name, value.get<std::string>());
    return unfurl::to_json(
        unfurl::post_json_blocking(args.get<std::string>("url"), headers, args.get<std::string>("body"), *shared));
  });
  for (const char* name : {"http_fetch_text", "http_post_json"})
    dispatcher.use_lane(name, kWebFetchLane, kWebFetchLaneThreads);
}

void register_web_fetch_commands(Dispatcher& dispatcher) {
  auto settings = unfurl::web_fetch_settings_from_env();
  settings.cancel = process_stopping();
  register_web_fetch_commands(dispatcher, std::move(settings));
}

void register_web_fetch_lifecycle(Lifecycle& lifecycle) {
  lifecycle.on_exit([](StateRegistry&) { process_stopping()->store(true); });
}

}  // namespace orvane
