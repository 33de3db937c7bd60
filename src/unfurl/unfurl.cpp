#include "unfurl/unfurl.hpp"

#include <curl/curl.h>
#include <iconv.h>

#include <memory>

#include "unfurl/page_reader.hpp"

namespace orvane::unfurl {

namespace {

bool is_html(std::string_view content_type) {
  std::string type;
  for (char c : content_type.substr(0, content_type.find(';')))
    if (c != ' ' && c != '\t') type += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return type.empty() || type == "text/html" || type == "application/xhtml+xml";
}

// `text` from `charset` to UTF-8; unchanged when it is UTF-8 already or the system cannot convert.
std::string to_utf8(const std::string& text, const std::string& charset) {
  if (text.empty() || charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "us-ascii") return text;
  iconv_t cd = ::iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  const std::size_t done = ::iconv(cd, &in, &in_left, &to, &to_left);
  ::iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) return text;
  out.resize(out.size() - to_left);
  return out;
}

}  // namespace

std::string host_label(std::string_view url) {
  CURLU* h = curl_url();
  std::string host;
  char* value = nullptr;
  const std::string text(url);
  if (h && curl_url_set(h, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
      curl_url_get(h, CURLUPART_HOST, &value, 0) == CURLUE_OK)
    host = value;
  curl_free(value);
  curl_url_cleanup(h);
  if (host.size() > 4 && (host.starts_with("www.") || host.starts_with("WWW."))) host.erase(0, 4);
  return host;
}

std::variant<nlohmann::json, FetchFailure> unfurl(std::string_view url, const FetchPolicy& policy) {
  auto fetched = fetch_page(url, policy);
  if (auto* failed = std::get_if<FetchFailure>(&fetched)) return *failed;
  const FetchedPage& page = std::get<FetchedPage>(fetched);
  if (!is_html(page.content_type)) return FetchFailure{422, "not a web page: " + page.content_type};

  PageMeta meta = read_page(page.body, page.url);
  if (!meta.yields()) return FetchFailure{422, "the page gives no title, description or image"};
  const std::string charset = page_charset(page.content_type, page.body);
  for (std::string* field : {&meta.title, &meta.description, &meta.site_name}) *field = to_utf8(*field, charset);

  nlohmann::json record = {{"url", std::string(url)}, {"title", meta.title.empty() ? host_label(url) : meta.title}};
  if (!meta.description.empty()) record["description"] = meta.description;
  if (!meta.image.empty()) record["image"] = meta.image;
  if (!meta.favicon.empty()) record["favicon"] = meta.favicon;
  if (!meta.site_name.empty()) record["siteName"] = meta.site_name;
  return record;
}

}  // namespace orvane::unfurl
