// What a web page says about itself for a link preview, read from its HTML without a browser:
// the title (og:title, twitter:title, else the <title> element), the description
// (og:description, twitter:description, description), the image (og:image:secure_url,
// og:image:url, og:image, twitter:image, twitter:image:src), the site name (og:site_name) and
// the icon (the first <link> whose rel contains "icon"). Meta tags are read by their `property`
// or `name`, with attributes in any order and quoted either way; comments and the text of
// scripts and style sheets are skipped. Values are trimmed with their runs of white space made
// one blank, and the common character references decoded. Pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::unfurl {

struct PageMeta {
  std::string title;
  std::string description;
  std::string image;    // absolute http(s) address, or empty
  std::string favicon;  // absolute http(s) address, or empty
  std::string site_name;

  // Whether the page said anything worth a preview: a title, a description or an image.
  bool yields() const { return !title.empty() || !description.empty() || !image.empty(); }
  bool operator==(const PageMeta&) const = default;
};

// Reads `html`; relative image and icon addresses are resolved against `page_url` (the address
// the page was finally fetched from), and any that do not resolve to http(s) are dropped.
PageMeta read_page(std::string_view html, std::string_view page_url);

// `text` with &amp; &lt; &gt; &quot; &#39; &apos; &nbsp; (a space) and numeric references (&#8217; &#x27;)
// decoded, in one pass; anything else stays as written.
std::string decode_entities(std::string_view text);

// `reference` resolved against the absolute address `base`, when the result is an http(s)
// address; none otherwise.
std::optional<std::string> resolve_http_url(std::string_view base, std::string_view reference);

// The character set a page is written in, lower-cased: the `charset` of its Content-Type, else
// of a <meta charset> or <meta http-equiv="Content-Type"> near its start; empty when neither
// names one.
std::string page_charset(std::string_view content_type, std::string_view html);

}  // namespace orvane::unfurl
