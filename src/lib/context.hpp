// The fixed application context: identity, the main window's settings and the capability of the
// application's own windows. Nothing here changes at run time.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvane {

inline constexpr const char* kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.3 "
    "Safari/605.1.15";

// The URI scheme under which the embedded front end is served; pages have the origin
// "orvane://localhost".
inline constexpr const char* kAppScheme = "orvane";
inline constexpr const char* kAppOrigin = "orvane://localhost";

struct WindowConfig {
  std::string label;
  std::string page;  // path of the page in the embedded front end
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool overlay_title_bar = false;    // the page reaches the top edge; no native title
  int buttons_x = 0, buttons_y = 0;  // where the window buttons sit over the page
  std::string user_agent;
  bool native_file_drop = false;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string bundle_id;
  std::string description;
  WindowConfig main_window;
  // Windows, by exact label, that the capability covers.
  std::vector<std::string> capability_windows;
  // The application's data folder ("graph-db", "terminal-snapshots", ... live here) and cache.
  std::filesystem::path data_dir;
  std::filesystem::path cache_dir;
};

// $XDG_DATA_HOME (default ~/.local/share) / bundle id, and likewise under $XDG_CACHE_HOME.
std::filesystem::path app_data_dir(const std::string& bundle_id);
std::filesystem::path app_cache_dir(const std::string& bundle_id);

AppContext make_context();

}  // namespace orvane
