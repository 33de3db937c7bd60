/*
 * Supplies the defaults of a provider that relays nothing and reports no usage, and the registry
 * that finds providers by id or by address. Registry methods hold the mutex while they call a
 * provider's id() or relays(), so an override of these must not call back into the registry.
 */
#include "ai/provider.hpp"

#include <stdexcept>

namespace orvane::ai {

bool Provider::relays(std::string_view) const { return false; }

RelayResponse Provider::relay(const RelayRequest&) {
  throw std::runtime_error("the provider " + id() + " relays no requests");
}

std::optional<nlohmann::json> Provider::usage() { return std::nullopt; }

void ProviderRegistry::add(std::shared_ptr<Provider> provider) {
  if (!provider) throw std::invalid_argument("no provider given");
  std::string id = provider->id();
  if (id.empty()) throw std::invalid_argument("a provider needs an id");
  std::lock_guard lock(mutex_);
  for (const auto& p : providers_) {
    if (p->id() == id) throw std::invalid_argument("provider already registered: " + id);
  }
  providers_.push_back(std::move(provider));
}

std::shared_ptr<Provider> ProviderRegistry::find(std::string_view id) const {
  std::lock_guard lock(mutex_);
  for (const auto& p : providers_) {
    if (p->id() == id) return p;
  }
  return nullptr;
}

// Registration order decides between overlapping providers, so a narrow one must be added before a
// broad one.
std::shared_ptr<Provider> ProviderRegistry::relay_for(std::string_view url) const {
  std::lock_guard lock(mutex_);
  for (const auto& p : providers_) {
    if (p->relays(url)) return p;
  }
  return nullptr;
}

std::vector<std::string> ProviderRegistry::ids() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  out.reserve(providers_.size());
  for (const auto& p : providers_) out.push_back(p->id());
  return out;
}

}  // namespace orvane::ai
