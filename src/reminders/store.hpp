// The reminders of the desktop's task lists (Evolution Data Server: every task-list source, its
// VTODO components), read and changed in process through the kept clients of pim/clients.hpp. A
// reminder list is a task list (id = its source's UID, name = its display name); lists come in
// registry order (by name, then UID), a list's reminders in the store's order.
//
// Reminder record: `id` (UID), `title` (SUMMARY, "" when none), `completed` (STATUS is
// COMPLETED), `priority` (PRIORITY, 0 when none), `dueIso` (DUE as a UTC moment, a day's local
// midnight for a DATE; only when set), `notes` (DESCRIPTION, only when not empty) and, from
// `incomplete`, `listName`.
//
// Each function first checks the application's consent for "reminders" (asking while it is not
// determined, within the state's list limit) and answers its text: a JSON array for `lists`,
// `fetch` and `incomplete`, the new identifier for `create`, "ok" for the changes. A failure
// throws `Failure` with the message the user sees after "미리알림 연동 실패: "; a store that
// cannot be reached throws `Unavailable`.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvane::pim {
class PimState;
}

namespace orvane::reminders {

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The source registry cannot be reached (no session bus, evolution-data-server not installed).
class Unavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The access message, in the UI language.
std::string access_message(std::string_view lang);

class Store {
 public:
  Store(pim::PimState& state, std::string lang) : state_(state), lang_(std::move(lang)) {}

  std::string lists();
  // A list that does not exist: "[]", and nothing is made.
  std::string fetch(const std::string& list_name);
  std::string incomplete();
  // An empty `list_name`: the default task list; a missing list is made. The due text (when not
  // empty) is read before any list is made; a priority above 0 is set; notes when not empty.
  std::string create(const std::string& list_name, const std::string& title, const std::string& due,
                     std::optional<std::int64_t> priority, const std::string& notes);
  std::string complete(const std::string& id, bool completed);
  // Absent: kept. `title` "" keeps too; `due` and `notes` "" clear; any other text is the value.
  std::string update(const std::string& id, const std::optional<std::string>& title,
                     const std::optional<std::string>& due, const std::optional<std::string>& notes);
  std::string remove(const std::string& id);
  std::string move(const std::string& id, const std::string& list_name);
  std::string create_list(const std::string& name);

 private:
  void check_access();

  pim::PimState& state_;
  std::string lang_;
};

}  // namespace orvane::reminders
