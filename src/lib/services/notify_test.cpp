// `notify_os` against the tests' own notification server on a private session bus.
#include <gtest/gtest.h>

#include "lib/services/shell_commands.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/fake_notifications.hpp"

namespace {

using namespace orvane;
using nlohmann::json;
using testing_support::FakeNotifications;

TEST(Notify, TheTitleAndBodyReachTheServerUnchanged) {
  FakeNotifications* server = FakeNotifications::shared();
  ASSERT_NE(server, nullptr);
  // The server is shared between tests, so notices and a refusal left by an earlier one are
  // cleared first.
  server->clear();
  server->refuse(std::nullopt);
  testing_support::CommandDispatcher cd{{register_shell_commands}};
  // Newlines, a tab and markup characters must arrive as they are, neither escaped nor stripped.
  // The command's result is JSON null.
  EXPECT_EQ(cd.ok("notify_os", {{"title", "Focus list ready"}, {"body", "3 notes\n2 tasks\n\ttabbed <b>x</b> & y"}}),
            nullptr);
  EXPECT_EQ(cd.ok("notify_os", {{"title", "제목만"}, {"body", ""}}), nullptr);
  const auto notices = server->notices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].summary, "Focus list ready");
  EXPECT_EQ(notices[0].body, "3 notes\n2 tasks\n\ttabbed <b>x</b> & y");
  EXPECT_EQ(notices[0].app_name, ORVANE_PRODUCT_NAME);
  EXPECT_TRUE(notices[0].icon.empty());
  EXPECT_TRUE(notices[0].actions.empty());
  // An empty body: the title alone.
  EXPECT_EQ(notices[1].summary, "제목만");
  // `notify_os` passes a null body to libnotify for an empty one, and the server receives it as an
  // empty string.
  EXPECT_EQ(notices[1].body, "");

  // A missing body, unlike an empty one, is refused before any notification is sent.
  EXPECT_EQ(cd.error("notify_os", {{"title", "T"}}), "invalid args `body` for command `notify_os`: command notify_os missing required key body");
}

TEST(Notify, TheServersErrorIsTheCommandsError) {
  FakeNotifications* server = FakeNotifications::shared();
  ASSERT_NE(server, nullptr);
  server->clear();
  server->refuse("Too many notifications");
  testing_support::CommandDispatcher cd{{register_shell_commands}};
  const std::string error = cd.error("notify_os", {{"title", "T"}, {"body", "B"}});
  // Lifted before the checks, so the shared server does not go on refusing.
  server->refuse(std::nullopt);
  // GLib puts the D-Bus error name in front of the server's text, and the command keeps both.
  EXPECT_EQ(error, "GDBus.Error:org.freedesktop.DBus.Error.Failed: Too many notifications");
  EXPECT_TRUE(server->notices().empty());
}

}  // namespace
