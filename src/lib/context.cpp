/*
 * Fills an AppContext from build-time macros, literals and two folders worked out from the
 * environment. The folders are computed as paths and not created here. As the environment is read
 * on each call, make_context gives the values of that moment, and it throws when no base folder
 * can be found.
 */
#include "lib/context.hpp"

#include <cstdlib>
#include <stdexcept>

namespace orvane {

namespace {

std::filesystem::path xdg_dir(const char* variable, const char* fallback_below_home) {
  const char* value = std::getenv(variable);
  // An unset, empty or relative value is passed over in favour of HOME, as the XDG rules ask: base
  // folders must be absolute.
  if (value && *value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (!home || !*home) throw std::runtime_error(std::string("neither ") + variable + " nor HOME is set");
  return std::filesystem::path(home) / fallback_below_home;
}

}  // namespace

std::filesystem::path app_data_dir(const std::string& bundle_id) {
  return xdg_dir("XDG_DATA_HOME", ".local/share") / bundle_id;
}

std::filesystem::path app_cache_dir(const std::string& bundle_id) {
  return xdg_dir("XDG_CACHE_HOME", ".cache") / bundle_id;
}

AppContext make_context() {
  AppContext ctx;
  ctx.product_name = ORVANE_PRODUCT_NAME;
  ctx.version = ORVANE_VERSION;
  ctx.bundle_id = ORVANE_BUNDLE_ID;
  ctx.description = "A local-first knowledge workspace";
  ctx.main_window = WindowConfig{
      .label = "main",
      .page = "/index.html",
      .title = ORVANE_PRODUCT_NAME,
      .width = 1280,
      .height = 832,
      .min_width = 720,
      .min_height = 480,
      .overlay_title_bar = true,
      .buttons_x = 14,
      .buttons_y = 17,
      .user_agent = kUserAgent,
      .native_file_drop = false,
  };
  ctx.capability_windows = {"main", "island", "pip", "sticky-note"};
  ctx.data_dir = app_data_dir(ctx.bundle_id);
  ctx.cache_dir = app_cache_dir(ctx.bundle_id);
  return ctx;
}

}  // namespace orvane
