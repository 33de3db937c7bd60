// The personal-data layer's managed state: the consent store, the question that asks the user
// (a GTK dialog in the application, a fake in tests), how long a request waits for an answer,
// the store observer, the connected store clients, and the shell's way to show the privacy settings.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "lib/events.hpp"
#include "pim/consent.hpp"

namespace orvane::pim {

// Asks the user whether the application may use `service`, in the UI language `lang`. Called on
// a pool thread; blocks until the user answers (true: allow, false: deny) or `limit` has passed,
// when the question is withdrawn and the answer is none. Closing the question without choosing is
// none as well.
class ConsentPrompt {
 public:
  virtual ~ConsentPrompt() = default;
  virtual std::optional<bool> ask(Service service, std::string_view lang, std::chrono::milliseconds limit) = 0;
};

class StoreObserver;
class EdsClients;

class PimState {
 public:
  PimState();
  ~PimState();

  // How long a request command, and a calendar list that has to ask first, wait for the answer.
  std::chrono::milliseconds request_limit{std::chrono::seconds(60)};
  std::chrono::milliseconds list_limit{std::chrono::seconds(30)};

  ConsentStore consent() const;
  void set_consent(ConsentStore store);

  void set_prompt(std::shared_ptr<ConsentPrompt> prompt);

  // The status, after asking the user (with `limit`) when it is "notDetermined"; an answer is
  // recorded. Without a prompt nothing is asked. Requests take turns: one question at a time.
  std::string request(Service service, std::string_view lang, std::chrono::milliseconds limit);

  // Shows the main window and opens its privacy settings at `pane`; throws std::runtime_error
  // with the reason when there is no main window. Set by the shell (main thread work inside).
  std::function<void(const std::string& pane)> open_privacy_settings;

  StoreObserver& observer();

  // Starts the store observer on `sink` (which must outlive the state) with the first use of the
  // store's clients rather than now: a start without the launch-time questions must not start
  // the desktop's store by itself, yet once a command reads the store its changes are followed.
  void observe_from_first_use(EventSink& sink);

  // The store's connected registry and clients, kept for the state's life (clients.hpp); the
  // first use starts the observer when `observe_from_first_use` asked for it.
  EdsClients& clients();

 private:
  mutable std::mutex mutex_;
  std::optional<ConsentStore> consent_;
  std::shared_ptr<ConsentPrompt> prompt_;
  std::mutex ask_mutex_;
  std::unique_ptr<StoreObserver> observer_;
  EventSink* observe_on_use_ = nullptr;  // under mutex_
  std::unique_ptr<EdsClients> clients_;
};

}  // namespace orvane::pim
