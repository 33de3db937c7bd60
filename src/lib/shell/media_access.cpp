/*
 * Decides a capture request from the page address and the request's flags alone, with no state
 * kept.
 */
#include "lib/shell/media_access.hpp"

#include <string>

#include "lib/context.hpp"

namespace orvane::shell {

bool grant_media_request(std::string_view page_uri, const MediaRequest& request) {
  const std::string own = std::string(kAppOrigin) + "/";
  if (!page_uri.starts_with(own)) return false;
  if (request.device_info) return !request.audio && !request.video && !request.display;
  return request.audio && !request.video && !request.display;
}

}  // namespace orvane::shell
