/*
 * Posts one notification through libnotify and turns a refusal into an exception.
 */
#include "lib/services/notify.hpp"

#include <libnotify/notify.h>

#include <mutex>
#include <stdexcept>

namespace orvane {

void notify_os(const std::string& title, const std::string& body) {
  static std::once_flag once;
  static bool ready = false;
  // Runs once per process: after a failed setup, later calls throw without trying again.
  std::call_once(once, [] { ready = notify_init(ORVANE_PRODUCT_NAME); });
  if (!ready) throw std::runtime_error("the notification service could not be set up");
  NotifyNotification* n = notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(), nullptr);
  GError* error = nullptr;
  const bool shown = notify_notification_show(n, &error);
  g_object_unref(n);
  if (!shown) {
    // Copied first, since `g_clear_error` frees the text.
    const std::string message = error && error->message ? error->message : "the notification was not shown";
    g_clear_error(&error);
    throw std::runtime_error(message);
  }
}

}  // namespace orvane
