/*
 * Maps command words to credential kinds and builds the attributes and label under which each kind
 * is filed. Nothing here touches the keyring; the result depends on the arguments and the product
 * name alone.
 */
#include "credentials/items.hpp"

namespace orvane::credentials {

namespace {

const std::string kProduct = ORVANE_PRODUCT_NAME;

}  // namespace

// The match is exact and case-sensitive, so "Webhook" or an empty text gives none.
std::optional<CredentialKind> credential_kind(std::string_view name) {
  if (name == "provider") return CredentialKind::Provider;
  if (name == "transcription") return CredentialKind::Transcription;
  if (name == "webhook") return CredentialKind::Webhook;
  if (name == "share") return CredentialKind::Share;
  return std::nullopt;
}

ItemName credential_item(CredentialKind kind, const std::string& root, const std::string& profile) {
  switch (kind) {
    case CredentialKind::Provider:
      // With `profile` among the attributes, profiles "a" and "b" of one root get two separate
      // items.
      return {{{"service", "orvane-ai"}, {"account", "provider-key"}, {"root", root}, {"profile", profile}},
              kProduct + " API key of AI profile \"" + profile + "\" for workspace " + root};
    case CredentialKind::Transcription:
      return {{{"service", "orvane-ai"}, {"account", "transcription-key"}, {"root", root}},
              kProduct + " transcription API key for workspace " + root};
    case CredentialKind::Webhook:
      return {{{"service", "orvane-discord"}, {"account", "webhook-url"}, {"root", root}},
              kProduct + " Discord webhook address for workspace " + root};
    case CredentialKind::Share:
      return {{{"service", "orvane-share"}, {"account", "access-token"}, {"root", root}}, kProduct + " share server token for " + root};
  }
  // Reached only by a value outside the four enumerators, such as one cast from an integer.
  throw std::logic_error("unknown credential kind");
}

ItemName bot_token_item() {
  return {{{"service", "orvane-discord"}, {"account", "bot-token"}}, kProduct + " Discord bot token"};
}

}  // namespace orvane::credentials
