/*
 * Turns workspace files into preview addresses and answers requests for those addresses.
 * Registering a file records its canonical folder in PreviewState; a request is later decoded,
 * resolved to a canonical path and compared with the recorded folders before anything is opened,
 * so registration has to come first. Both `serve` and the web-view adapter go through
 * `open_for_serving`, which holds the rules for what is refused. The folder set is shared between
 * threads, and the code here touches it only under the state's mutex.
 */
#include "preview/preview.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

#include "workspace/files.hpp"
#include "workspace/os_error.hpp"
#include "workspace/paths.hpp"

namespace orvane {

namespace preview {

namespace {

struct TypeByExtension {
  std::string_view extension;
  std::string_view type;
};

// Extensions are stored in lower case and without the dot, because `mime_for` lowers the requested
// one before comparing. The array size has to equal the number of rows: a larger size would add
// rows with an empty extension and type.
constexpr std::array<TypeByExtension, 27> kTypes = {{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"json", "application/json; charset=utf-8"},
    {"map", "application/json; charset=utf-8"},
    {"md", "text/plain; charset=utf-8"},
    {"txt", "text/plain; charset=utf-8"},
    {"csv", "text/plain; charset=utf-8"},
    {"xml", "application/xml; charset=utf-8"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"mp4", "video/mp4"},
    {"webm", "video/webm"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"pdf", "application/pdf"},
}};

constexpr std::string_view kOctetStream = "application/octet-stream";

}  // namespace

std::string_view mime_for(std::string_view path) {
  auto ext = workspace::extension_of(workspace::file_name_of(path));
  // Five bytes is the length of the longest extension in the table ("woff2"), so adding a longer
  // one means raising this limit too.
  if (!ext || !workspace::utf8_valid(*ext) || ext->size() > 5) return kOctetStream;
  std::string lower(*ext);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& t : kTypes) {
    if (t.extension == lower) return t.type;
  }
  return kOctetStream;
}

std::string preview_url(std::string_view canonical_path) {
  // Backslashes are ordinary characters in file names here: they are encoded, not turned into '/'.
  return std::string(kUrlPrefix) + percent_encode_path(workspace::utf8_lossy(canonical_path));
}

std::string register_file(PreviewState& state, const std::string& root, const std::string& rel) {
  // Throws for absolute paths and for ones with "..", before the state is touched.
  const std::string joined = workspace::resolve_entry(root, rel);
  int error = 0;
  // Links are resolved before the parent is taken, so a file registered through a link allows the
  // folder it really lies in, the same form that requests are compared in.
  auto real = workspace::canonical(joined, &error);
  if (!real) throw std::runtime_error("cannot resolve " + rel + ": " + workspace::os_error_text(error));
  auto folder = workspace::parent_of(*real);
  if (!folder || folder->empty()) throw std::runtime_error("file has no parent directory");
  {
    // The lock covers just the insert, so a slow file system lookup above never holds up a
    // request's check.
    std::lock_guard lock(state.mutex);
    state.folders.insert(*folder);
  }
  return preview_url(*real);
}

bool is_allowed(PreviewState& state, const std::string& canonical_path) {
  std::lock_guard lock(state.mutex);
  if (state.folders.empty()) return false;
  // The path itself and each folder above it, against the registered folders.
  std::optional<std::string> at = canonical_path;
  // For "/ws/site/css/a.css" this tries the file, "/ws/site/css" and then "/ws/site", which
  // matches if registered. "/ws/sitex/y.html" never yields "/ws/site", as a plain prefix test
  // would.
  while (at) {
    if (state.folders.contains(*at)) return true;
    at = workspace::parent_of(*at);
  }
  return false;
}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) ::close(fd);
    // `release` leaves the source with -1, so its destructor does not close the descriptor that
    // now belongs here.
    fd = other.release();
    size = other.size;
    content_type = std::move(other.content_type);
  }
  return *this;
}

OpenedFile::~OpenedFile() {
  if (fd >= 0) ::close(fd);
}

std::optional<OpenedFile> open_for_serving(PreviewState& state, std::string_view path) {
  const std::string decoded = percent_decode(path);
  // A decoded NUL would cut the path short in the C calls below, so that the name checked and the
  // name opened could differ.
  if (!workspace::utf8_valid(decoded) || decoded.find('\0') != std::string::npos) return std::nullopt;
  auto real = workspace::canonical(decoded);
  if (!real || !is_allowed(state, *real)) return std::nullopt;
  OpenedFile file;
  // The path is already canonical, so O_NOFOLLOW makes the open fail if its last component has
  // since become a link. O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
  file.fd = ::open(real->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (file.fd < 0) return std::nullopt;
  struct stat st;
  // The check is made on the open descriptor, so it describes the very file that will be read.
  // Returning early closes it through the destructor of `file`.
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // Back to blocking reads (it made no difference to a regular file, but a stream may look).
  ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
  file.size = static_cast<std::uint64_t>(st.st_size);
  file.content_type = std::string(mime_for(*real));
  return file;
}

std::string_view url_path(std::string_view url) {
  std::size_t scheme = url.find("://");
  if (scheme != std::string_view::npos) {
    url.remove_prefix(scheme + 3);
    std::size_t slash = url.find_first_of("/?#");
    url.remove_prefix(slash == std::string_view::npos ? url.size() : slash);
  }
  std::size_t end = url.find_first_of("?#");
  return url.substr(0, end);
}

std::vector<std::pair<std::string, std::string>> served_headers(std::string_view content_type) {
  return {{"content-type", std::string(content_type)},
          {"access-control-allow-origin", "*"},
          {"cache-control", "no-store, must-revalidate"}};
}

Response serve(PreviewState& state, std::string_view url) {
  Response response;
  auto file = open_for_serving(state, url_path(url));
  if (!file) return response;
  std::string body;
  body.resize(file->size);
  std::size_t used = 0;
  for (;;) {
    // A read of zero bytes would return 0 and look like the end of the file, so a full buffer
    // grows first. A 10-byte file fills its 10 bytes, grows to 4116, reads 0 and is cut back to
    // 10; an empty file starts at 4096.
    if (used == body.size()) body.resize(body.size() * 2 + 4096);
    ssize_t n = ::read(file->fd, body.data() + used, body.size() - used);
    if (n < 0 && errno == EINTR) continue;
    // `response` is still the default 404 here, so a failed read never gives out part of a file.
    if (n < 0) return response;
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  body.resize(used);
  response.status = 200;
  response.headers = served_headers(file->content_type);
  response.body = std::move(body);
  return response;
}

}  // namespace preview

void register_preview_commands(Dispatcher& dispatcher) {
  dispatcher.register_command("preview_register", [](const Args& args, const CallContext& ctx) {
    return nlohmann::json(preview::register_file(ctx.states.get<PreviewState>(), args.get<std::string>("root"),
                                                 args.get<std::string>("relPath")));
  });
}

}  // namespace orvane
