/*
 * Runs one table of page addresses and request flags through grant_media_request and compares each
 * answer with the expected one.
 */
#include "lib/shell/media_access.hpp"

#include <gtest/gtest.h>

namespace orvane::shell {
namespace {

TEST(MediaAccess, GrantsTheMicrophoneToTheApplicationsOwnPagesOnly) {
  struct Case {
    const char* uri;
    MediaRequest request;
    bool granted;
  };
  const MediaRequest mic{.audio = true};
  // The look-alike hosts begin with the application's whole origin and differ right after it, so
  // they would pass a prefix test that left out the closing slash.
  const Case cases[] = {
      {"orvane://localhost/", mic, true},
      {"orvane://localhost/index.html?x=1", mic, true},
      {"orvane://localhost/", MediaRequest{.device_info = true}, true},
      {"orvane://localhost/", MediaRequest{.audio = true, .video = true}, false},  // no camera
      {"orvane://localhost/", MediaRequest{.video = true}, false},
      {"orvane://localhost/", MediaRequest{.audio = true, .display = true}, false},  // no screen
      {"orvane://localhost/", MediaRequest{}, false},
      {"orvane://localhost.evil/", mic, false},
      {"orvane://localhostx/", mic, false},
      {"https://example.com/", mic, false},
      {"https://example.com/", MediaRequest{.device_info = true}, false},
      {"", mic, false},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed address tells which
  // page failed.
  for (const Case& c : cases) EXPECT_EQ(grant_media_request(c.uri, c.request), c.granted) << c.uri;
}

}  // namespace
}  // namespace orvane::shell
