// The front end's static export, embedded into the executable at build time. Each file is kept
// brotli-compressed under its path key ("/index.html", "/_next/static/..."), and decompressed
// when a web view asks for it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace orvane::assets {

struct Entry {
  std::string_view path;  // begins with "/"
  std::size_t offset;     // into blob()
  std::size_t size;       // compressed size
  std::size_t raw_size;   // size after decompression
};

// The generated table, sorted by path, and the compressed bytes it points into.
std::span<const Entry> table();
std::string_view blob();

// Exact lookup of a path key in a table sorted by path (by default the embedded one).
const Entry* find(std::span<const Entry> entries, std::string_view key);
inline const Entry* find(std::string_view key) { return find(table(), key); }

// Lookup of a (percent-decoded) request path: the path itself ("" and "/" mean "/index.html"),
// then the path with ".html" appended, then the path followed by "/index.html", then
// "/index.html". Returns null only when the table has no index page at all.
const Entry* lookup(std::span<const Entry> entries, std::string_view request_path);
inline const Entry* lookup(std::string_view request_path) { return lookup(table(), request_path); }

// The entry's original bytes; throws std::runtime_error when the stream is damaged.
std::string decompress(const Entry& entry);

// MIME type by file extension (case-insensitive); "application/octet-stream" when unknown.
std::string_view content_type(std::string_view path);

}  // namespace orvane::assets
