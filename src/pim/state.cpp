/*
 * Keeps the consent store and prompt under `mutex_`, and answers a consent request by checking,
 * waiting for a turn, checking again, then asking and recording. `mutex_` is not held while the
 * user is asked, only `ask_mutex_` is, so the store and prompt stay readable during a long
 * question.
 */
#include "pim/state.hpp"

#include "pim/clients.hpp"
#include "pim/observer.hpp"

namespace orvane::pim {

PimState::PimState()
    : observer_(std::make_unique<StoreObserver>()), clients_(std::make_unique<EdsClients>()) {}

PimState::~PimState() = default;

ConsentStore PimState::consent() const {
  std::lock_guard lock(mutex_);
  return consent_ ? *consent_ : ConsentStore::for_app();
}

void PimState::set_consent(ConsentStore store) {
  std::lock_guard lock(mutex_);
  consent_ = std::move(store);
}

void PimState::set_prompt(std::shared_ptr<ConsentPrompt> prompt) {
  std::lock_guard lock(mutex_);
  prompt_ = std::move(prompt);
}

std::string PimState::request(Service service, std::string_view lang, std::chrono::milliseconds limit) {
  const ConsentStore store = consent();
  std::string status = store.status(service);
  if (status != kNotDetermined) return status;
  std::shared_ptr<ConsentPrompt> prompt;
  {
    std::lock_guard lock(mutex_);
    // This reference keeps the prompt alive through `ask`, even if `set_prompt` replaces it
    // meanwhile.
    prompt = prompt_;
  }
  if (!prompt) return status;
  std::lock_guard turn(ask_mutex_);
  // Another request may have had the answer meanwhile.
  status = store.status(service);
  if (status != kNotDetermined) return status;
  const auto answer = prompt->ask(service, lang, limit);
  if (answer) {
    try {
      store.record(service, *answer ? kAuthorized : kDenied);
    } catch (const ConsentError&) {
      // Not stored: the answer holds for this request only.
      return std::string(*answer ? kAuthorized : kDenied);
    }
  }
  return store.status(service);
}

StoreObserver& PimState::observer() { return *observer_; }

void PimState::observe_from_first_use(EventSink& sink) {
  std::lock_guard lock(mutex_);
  observe_on_use_ = &sink;
}

EdsClients& PimState::clients() {
  EventSink* sink = nullptr;
  {
    std::lock_guard lock(mutex_);
    // Taking the sink and leaving null in one locked step means that of two simultaneous first
    // uses only one sees it and starts the observer.
    std::swap(sink, observe_on_use_);
  }
  // a start that was asked for by the launch-time start-up already keeps its own sink
  if (sink) observer_->start(*sink);
  return *clients_;
}

}  // namespace orvane::pim
