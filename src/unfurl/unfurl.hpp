// A link preview of a web address: the page fetched by fetch.hpp's rules and read by
// page_reader.hpp's, answered as the record the front end shows, {url, title, description?,
// image?, favicon?, siteName?}. The page's text is taken in the character set it declares
// (converted to UTF-8 when it is another one the system knows).
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>
#include <variant>

#include "unfurl/fetch.hpp"

namespace orvane::unfurl {

// The address's host without a leading "www." label: a preview's title and site name when the
// page gives none.
std::string host_label(std::string_view url);

// The preview of `url`: `url` as given, the page's title (else the host label) and whichever of
// the other fields the page gives. A failure of the fetch is answered as it is; a page that is not
// HTML, or says nothing worth a preview (no title, description or image), is a failure with
// status 422. Blocking, any thread.
std::variant<nlohmann::json, FetchFailure> unfurl(std::string_view url, const FetchPolicy& policy);

}  // namespace orvane::unfurl
