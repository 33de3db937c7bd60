// Which capture requests a page may have: the microphone (and the list of capture devices that
// goes with it) for the application's own pages, nothing else: no camera, no screen, and no page
// loaded from anywhere else. Pure; any thread.
#pragma once

#include <string_view>

namespace orvane::shell {

struct MediaRequest {
  bool audio = false;
  bool video = false;
  bool display = false;
  // The device list (enumerateDevices' labels), asked for by itself.
  bool device_info = false;
};

// True when the page at `page_uri` (the view's main document) is one of the application's own
// ("orvane://localhost/…") and asks for the microphone alone or for the device list.
bool grant_media_request(std::string_view page_uri, const MediaRequest& request);

}  // namespace orvane::shell
