// A contact's vCard (libebook's EVCard, as EDS hands it out: vCard 3 or 4, with whatever
// properties other programs put there) read as the contact dictionary and changed by an update
// payload. Only what the payload names is changed; every other property stays as it was.
//
// Contact dictionary: `id` (UID), `fullName` (FN, else the name parts in the UI language's order),
// `givenName`, `familyName`, `middleName`, `prefix`, `suffix` (N), `nickname`, `organization` and
// `department` (ORG's first part and the others), `jobTitle` (TITLE), `phones`, `emails`,
// `addresses`, `urls` (TEL, EMAIL, ADR, URL as {label, value} in the card's order), `birthday`
// ("YYYY-MM-DD", or "--MM-DD" without a year; only a valid month and day) and, when asked for and
// the card has a picture, `thumbBase64`.
//
// Labels: an entry's own label (Apple's `itemN.X-ABLabel`, its "_$!<Home>!$_" forms read as the
// word inside) wins; otherwise its TYPE parameters as the label table's English words ("home",
// "work", "mobile", "iphone", "main", "homepage", "other"), whatever the UI language, so that a
// saved row keeps its label; another TYPE ("fax") as its lower-case word; none: "".
#pragma once

#include <libebook/libebook.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::contacts {

nlohmann::json contact_dict(EVCard* card, std::string_view lang, bool with_thumb);

// Applies the update payload (a JSON object): given, family and middle name, organization and job
// title overwritten (a missing or non-text value is empty), prefix, suffix, nickname and
// department kept, the full name made again from the name parts when they changed; each of
// `phones`, `emails`, `urls`, `addresses` that is an array replaces those entries (rows without a
// non-empty text `value` dropped; a row whose label and value are those of an entry as read keeps
// that entry whole, structured address and parameters included; others are made through the label
// table, an address as its street); `birthday` by `parse_birthday`.
void apply_update(EVCard* card, const nlohmann::json& payload, std::string_view lang);

// The label table: a standard label's TYPE values for a label (compared lower-cased), none for a
// custom one. The empty label is standard with no TYPE.
std::optional<std::vector<std::string>> standard_types(std::string_view label);

struct Birthday {
  int year = 0;  // 0: none
  int month = 0, day = 0;
};

// "YYYY-MM-DD" or "--MM-DD" (integer parts split at "-"), the month 1-12 and the day one of that
// month (29 February without a year); anything else, and "", is none (the birthday is removed).
std::optional<Birthday> parse_birthday(std::string_view text);

// "YYYY-MM-DD" or "--MM-DD".
std::string format_birthday(const Birthday& b);

}  // namespace orvane::contacts
