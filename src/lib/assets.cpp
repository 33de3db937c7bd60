/*
 * Resolves a request path to an embedded file, unpacks that file and names its MIME type. lookup
 * normalises the path and tries up to four keys through find, a binary search that works only on a
 * table sorted by path. The result points into the caller's table, so no file bytes are touched
 * until decompress cuts the entry's slice out of blob().
 */
#include "lib/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <utility>

namespace orvane::assets {

const Entry* find(std::span<const Entry> entries, std::string_view key) {
  auto it = std::lower_bound(entries.begin(), entries.end(), key,
                             [](const Entry& e, std::string_view k) { return e.path < k; });
  // lower_bound gives the first path not less than the key, which may be a different one: "/guide"
  // can land on "/guide.html".
  if (it == entries.end() || it->path != key) return nullptr;
  return &*it;
}

const Entry* lookup(std::span<const Entry> entries, std::string_view request_path) {
  std::string path(request_path);
  if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
  if (path == "/") path = "/index.html";
  if (const Entry* e = find(entries, path)) return e;
  // A trailing slash names a folder: "/docs/" is looked up as "/docs".
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // "/guide" prefers "/guide.html" over "/guide/index.html". A path of slashes alone shrinks to
  // "/", matches neither form in an ordinary export and ends at the index page.
  if (const Entry* e = find(entries, path + ".html")) return e;
  if (const Entry* e = find(entries, path + "/index.html")) return e;
  return find(entries, "/index.html");
}

std::string decompress(const Entry& entry) {
  std::string out(entry.raw_size, '\0');
  // Goes in as the room available in out and comes back as the number of bytes written.
  std::size_t decoded = out.size();
  auto data = blob().substr(entry.offset, entry.size);
  auto rc = BrotliDecoderDecompress(data.size(), reinterpret_cast<const uint8_t*>(data.data()), &decoded,
                                    reinterpret_cast<uint8_t*>(out.data()));
  // A valid stream that is shorter than raw_size also decodes successfully, but would leave zero
  // bytes at the end of out, so the length is checked too.
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.raw_size) {
    throw std::runtime_error("embedded asset " + std::string(entry.path) + " is damaged");
  }
  return out;
}

std::string_view content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 28> kTypes{{
      {"html", "text/html"},       {"htm", "text/html"},
      {"js", "text/javascript"},   {"mjs", "text/javascript"},
      {"css", "text/css"},         {"json", "application/json"},
      {"map", "application/json"}, {"txt", "text/plain"},
      {"xml", "application/xml"},  {"svg", "image/svg+xml"},
      {"png", "image/png"},        {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},      {"gif", "image/gif"},
      {"webp", "image/webp"},      {"avif", "image/avif"},
      {"ico", "image/x-icon"},     {"woff", "font/woff"},
      {"woff2", "font/woff2"},     {"ttf", "font/ttf"},
      {"otf", "font/otf"},         {"wasm", "application/wasm"},
      {"pdf", "application/pdf"},  {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},        {"mp4", "video/mp4"},
      {"webm", "video/webm"},      {"bcmap", "application/octet-stream"},
  }};
  auto slash = path.rfind('/');
  // Cutting the folders off first keeps their dots out of the search: "/dir.v1/file" has no
  // extension.
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace orvane::assets
