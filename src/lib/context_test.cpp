/*
 * Checks the fixed values that make_context fills in and how the data folder is chosen from the
 * environment. The second test changes variables of the test process itself, so it keeps the
 * earlier XDG_DATA_HOME and puts it back at the end.
 */
#include "lib/context.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvane;

TEST(AppContext, IdentityAndMainWindow) {
  auto ctx = make_context();
  EXPECT_EQ(ctx.product_name, "ORVANE");
  EXPECT_EQ(ctx.version, "0.1.1");
  EXPECT_FALSE(ctx.bundle_id.empty());
  const auto& w = ctx.main_window;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.page, "/index.html");
  EXPECT_EQ(w.title, "ORVANE");
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1280, 832));
  EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(720, 480));
  EXPECT_TRUE(w.overlay_title_bar);
  EXPECT_EQ(std::make_pair(w.buttons_x, w.buttons_y), std::make_pair(14, 17));
  EXPECT_EQ(w.user_agent,
            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
            "Version/18.3 Safari/605.1.15");
  // Comparing whole vectors pins the order and the number of the labels too.
  EXPECT_EQ(ctx.capability_windows, (std::vector<std::string>{"main", "island", "pip", "sticky-note"}));
}

TEST(AppContext, DataFolderFollowsXdgDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // A copy is needed because setenv may invalidate the text that getenv pointed to.
  std::string keep = saved ? saved : "";
  setenv("XDG_DATA_HOME", "/tmp/orvane-xdg", 1);
  EXPECT_EQ(app_data_dir("x.y.z"), std::filesystem::path("/tmp/orvane-xdg/x.y.z"));
  // A relative value is not a valid XDG base folder and is ignored.
  setenv("XDG_DATA_HOME", "relative", 1);
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(app_data_dir("x.y.z"), std::filesystem::path("/home/someone/.local/share/x.y.z"));
  // Tells a variable that was unset from one that was empty, which `keep` alone cannot.
  if (saved)
    setenv("XDG_DATA_HOME", keep.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}
