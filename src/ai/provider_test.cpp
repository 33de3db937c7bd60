/*
 * Checks the registry's lookups and refusals with two small providers, one that relays by address
 * prefix and one that keeps the base class's defaults.
 */
#include "ai/provider.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvane::ai {
namespace {

// A provider whose relay answers with the request's body, for one host.
class Echo : public Provider {
 public:
  Echo(std::string id, std::string prefix) : id_(std::move(id)), prefix_(std::move(prefix)) {}
  std::string id() const override { return id_; }
  // rfind with position 0 can match only at the start, so this is a prefix test that does not
  // search the rest of the address.
  bool relays(std::string_view url) const override { return url.rfind(prefix_, 0) == 0; }
  RelayResponse relay(const RelayRequest& request) override { return {200, request.body}; }

 private:
  std::string id_, prefix_;
};

// Overrides only the id, the one pure virtual method, so calls to the rest reach the defaults.
class Bare : public Provider {
 public:
  explicit Bare(std::string id) : id_(std::move(id)) {}
  std::string id() const override { return id_; }

 private:
  std::string id_;
};

TEST(ProviderRegistry, FindsByIdAndRelaysToTheFirstProviderThatCarriesTheAddress) {
  ProviderRegistry registry;
  registry.add(std::make_shared<Bare>("claude-cli"));
  registry.add(std::make_shared<Echo>("nvidia", "https://integrate.api.nvidia.com/"));
  // This prefix also matches the nvidia address, so the lookups below show that the earlier
  // registration wins and that the later one takes what is left.
  registry.add(std::make_shared<Echo>("other", "https://"));

  EXPECT_EQ(registry.ids(), (std::vector<std::string>{"claude-cli", "nvidia", "other"}));
  EXPECT_EQ(registry.find("nvidia")->id(), "nvidia");
  EXPECT_EQ(registry.find("openai"), nullptr);
  EXPECT_EQ(registry.relay_for("https://integrate.api.nvidia.com/v1/chat/completions")->id(), "nvidia");
  EXPECT_EQ(registry.relay_for("https://example.org/")->id(), "other");
  // Plain http matches neither prefix, and the first provider relays nothing.
  EXPECT_EQ(registry.relay_for("http://127.0.0.1/"), nullptr);
  auto answer = registry.find("nvidia")->relay({"https://integrate.api.nvidia.com/v1", {}, R"({"a":1})"});
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, R"({"a":1})");
}

TEST(ProviderRegistry, RefusesNullEmptyAndRepeatedIds) {
  ProviderRegistry registry;
  registry.add(std::make_shared<Bare>("codex-cli"));
  EXPECT_THROW(registry.add(nullptr), std::invalid_argument);
  EXPECT_THROW(registry.add(std::make_shared<Bare>("")), std::invalid_argument);
  try {
    registry.add(std::make_shared<Bare>("codex-cli"));
    // Reached only if add did not throw; without it a missing exception would pass unnoticed.
    FAIL() << "a second codex-cli was accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "provider already registered: codex-cli");
  }
  // The refused calls left the list as it was.
  EXPECT_EQ(registry.ids(), (std::vector<std::string>{"codex-cli"}));
}

TEST(Provider, OffersNothingItDoesNotHave) {
  Bare bare("gemini");
  EXPECT_FALSE(bare.relays("https://generativelanguage.googleapis.com/"));
  EXPECT_EQ(bare.usage(), std::nullopt);
  try {
    bare.relay({"https://x/", {}, "{}"});
    FAIL() << "a relay went through";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the provider gemini relays no requests");
  }
}

}  // namespace
}  // namespace orvane::ai
