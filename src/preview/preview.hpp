// The "orvpreview" scheme without its web-view side: which files may be served (those in or
// below the folder of a registered file, by canonical path), the preview address of a file, the
// content type by extension, and the `preview_register` command. The web-view adapter
// (scheme_webkit.hpp) streams what `open_for_serving` opens.
#pragma once

#include "lib/percent.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/dispatcher.hpp"
#include "preview/state.hpp"

namespace orvane {

// Installs the handler of `preview_register`.
void register_preview_commands(Dispatcher& dispatcher);

namespace preview {

inline constexpr const char* kScheme = "orvpreview";
inline constexpr std::string_view kUrlPrefix = "orvpreview://localhost";

// The content type of a file by its extension, compared in ASCII lower case;
// "application/octet-stream" for any other, none, or one that is not UTF-8.
std::string_view mime_for(std::string_view path);

using orvane::percent_decode;
using orvane::percent_encode_path;

// "orvpreview://localhost" followed by the encoded canonical path.
std::string preview_url(std::string_view canonical_path);

// Registers the folder of the file at `root`/`rel` and answers the file's preview address.
std::string register_file(PreviewState& state, const std::string& root, const std::string& rel);

// Whether `canonical_path` lies in or below a registered folder (compared component by component).
bool is_allowed(PreviewState& state, const std::string& canonical_path);

// A file the scheme may serve, opened for reading. Owns `fd`.
struct OpenedFile {
  int fd = -1;
  std::uint64_t size = 0;
  std::string content_type;
  OpenedFile() = default;
  OpenedFile(OpenedFile&& other) noexcept { *this = std::move(other); }
  OpenedFile& operator=(OpenedFile&& other) noexcept;
  ~OpenedFile();
  // Gives up ownership of the descriptor.
  int release() { return std::exchange(fd, -1); }
};

// For the path of a request address (percent-encoded, without query): the allowed regular file
// it names, opened; none when the request is to be refused. Blocks on the file system: call it
// off the main thread.
std::optional<OpenedFile> open_for_serving(PreviewState& state, std::string_view url_path);

// The path of a request address: what follows the host, without query or fragment.
std::string_view url_path(std::string_view url);

struct Response {
  int status = 404;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The whole answer to a request address, the file read into memory: 200 with "content-type",
// "access-control-allow-origin" and "cache-control", or an empty 404 without headers.
Response serve(PreviewState& state, std::string_view url);

// The headers of a served file, in order.
std::vector<std::pair<std::string, std::string>> served_headers(std::string_view content_type);

}  // namespace preview
}  // namespace orvane
