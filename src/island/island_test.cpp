// The island's commands over a fake window host, their events through the real window router
// (two windows registered: the island's event must reach it alone).
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "island/island.hpp"
#include "lib/events.hpp"
#include "lib/states/feature_states.hpp"

namespace orvane {
namespace {

using nlohmann::json;

// Stands in for the window system and records what the commands ask of it. The first show sets
// made and nothing clears it, so a hidden window still exists and a second show adds nothing to
// creations.
struct FakeHost final : island::WindowHost {
  bool made = false, visible = false, main_shown = false;
  int creations = 0;
  std::vector<std::pair<double, double>> sizes;
  void show() override {
    if (!made) ++creations;
    made = visible = true;
  }
  void hide() override { visible = false; }
  bool exists() const override { return made; }
  void set_size(double w, double h) override { sizes.emplace_back(w, h); }
  island::Metrics metrics() const override { return {27, 0}; }
  void open_main() override { main_shown = true; }
};

class IslandCommands : public ::testing::Test {
 protected:
  // Both windows append to the same list with their label in front, so an event that strayed to
  // main would show up there as an extra entry.
  IslandCommands() {
    manage_feature_states(states);
    for (const char* label : {"main", "island"})
      router.add_window(label, [this, label](const std::string& name, const std::string& payload) {
        delivered.push_back(std::string(label) + " " + name + " " + payload);
      });
    register_island_commands(dispatcher, host);
  }
  // Shuts the dispatcher down in the destructor body, while the members that the handlers refer to
  // are still alive; these are destroyed only afterwards.
  ~IslandCommands() override { dispatcher.shutdown(); }

  // Turns the dispatcher's callback into a plain return value by blocking on a future. The
  // callback holds answer by reference, which works because this frame waits until the value is
  // set. The caller is given as main in each call, including those for island commands.
  Answer call(const char* name, json args = json::object()) {
    std::promise<Answer> answer;
    dispatcher.dispatch(name, std::move(args), "main", [&](Answer a) { answer.set_value(std::move(a)); });
    return answer.get_future().get();
  }

  StateRegistry states;
  WindowEventRouter router;
  // Must stay below states and router, since members are built in declaration order and the
  // dispatcher takes both.
  Dispatcher dispatcher{states, router};
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  std::vector<std::string> delivered;
};

TEST_F(IslandCommands, StatusBeforeTheWindowIsKeptThenForwardedToTheIslandAlone) {
  EXPECT_EQ(call("island_status").value, nullptr);
  const json status = {{"agents", json::array({{{"id", "a"}, {"state", "running"}}})}, {"z", 1}, {"a", 2}};
  EXPECT_TRUE(call("island_update", {{"status", status}}).ok);
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(call("island_status").value, status);

  call("island_show");
  call("island_show");
  EXPECT_EQ(host->creations, 1);
  call("island_update", {{"status", "second"}});
  // One entry proves three things: the status sent before the window existed was not replayed by
  // show, main received nothing, and the payload is JSON text, hence the inner quotes.
  EXPECT_EQ(delivered, (std::vector<std::string>{R"(island island://status "second")"}));
  EXPECT_EQ(call("island_status").value, "second");
}

TEST_F(IslandCommands, SizesReachTheWindowSystemFiniteAndAtLeastOne) {
  call("island_set_size", {{"width", 400}, {"height", 80}});
  EXPECT_TRUE(host->sizes.empty());  // no window yet: nothing happens
  call("island_show");
  const double inf = std::numeric_limits<double>::infinity();
  for (auto [w, h] : std::vector<std::pair<double, double>>{{400, 80}, {-5, 0}, {0.5, 1e9}})
    EXPECT_TRUE(call("island_set_size", {{"width", w}, {"height", h}}).ok);
  // Each side is clamped separately to 1..32767: -5 and 0 both become 1, 0.5 is raised to 1 and
  // 1e9 is cut to 32767. The size sent before the window existed is not in the list, so it was
  // dropped, not queued.
  EXPECT_EQ(host->sizes, (std::vector<std::pair<double, double>>{{400, 80}, {1, 1}, {1, 32767}}));
  // NaN cannot travel in JSON: the page's NaN arrives as null, which the table refuses.
  EXPECT_FALSE(call("island_set_size", {{"width", nullptr}, {"height", 10}}).ok);
  // NaN compares false with both bounds, so a clamp made of plain comparisons could let it
  // through; the lower bound is expected instead.
  EXPECT_EQ(island::clamp_size(std::nan("")), 1);
  EXPECT_EQ(island::clamp_size(-inf), 1);
  EXPECT_EQ(island::clamp_size(inf), 32767);
}

TEST(IslandScript, CarriesTheBrandAndTheIslandMode) {
  const auto script = island::start_script();
  // The prefix is matched exactly because the later body line reads the brand global, which must
  // have been assigned by then.
  EXPECT_TRUE(script.starts_with("window.__ORVANE_ISLAND__ = true;window.__ORVANE_ISLAND_BRAND__ = \"ORVANE\";"));
  EXPECT_NE(script.find("classList.add('orv-island-mode', 'orv-island-boot')"), std::string::npos);
  EXPECT_NE(script.find("document.body.dataset.orvaneBrand = window.__ORVANE_ISLAND_BRAND__;"), std::string::npos);
}

TEST_F(IslandCommands, MetricsHideAndMain) {
  EXPECT_EQ(call("island_metrics").value, (json{{"top", 27.0}, {"notchWidth", 0.0}}));
  EXPECT_TRUE(call("island_hide").ok);  // no window: nothing
  call("island_show");
  call("island_hide");
  EXPECT_FALSE(host->visible);
  call("island_open_main");
  EXPECT_TRUE(host->main_shown);
}

}  // namespace
}  // namespace orvane
