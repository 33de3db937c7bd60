#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace orvane {

class ChannelListener;

// The Discord channel listeners by channel id.
struct DiscordRemoteState {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<ChannelListener>> listeners;
};

}  // namespace orvane
