/*
 * Joins a workspace root with relative paths after checking them, splits paths into parent, name,
 * stem and extension, and wraps a few file system calls. Joining and splitting work on the text
 * alone; links are followed only where the system is asked, through realpath or stat. The UTF-8
 * functions at the end share two helpers, one that skips ASCII quickly and one that measures a
 * single sequence.
 */
#include "workspace/paths.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "workspace/os_error.hpp"

namespace orvane::workspace {

namespace {

// Calls `visit` with each component of a relative path, skipping empty ones and ".".
template <class Visit>
void for_each_component(std::string_view rel, Visit visit) {
  std::size_t start = 0;
  // Start may equal the size, as after the slash in "a/"; the part is then empty and skipped.
  // "a//./b" visits a and b.
  while (start <= rel.size()) {
    std::size_t end = rel.find('/', start);
    if (end == std::string_view::npos) end = rel.size();
    std::string_view part = rel.substr(start, end - start);
    if (!part.empty() && part != ".") visit(part);
    start = end + 1;
  }
}

// `path` without trailing separators and trailing "." components.
std::string_view trim_tail(std::string_view path) {
  // Removing one kind of tail can expose the other: "a/./" becomes "a/." and then "a".
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path.size() >= 2 && path.ends_with("/.")) {
      path.remove_suffix(2);
      // The path was "/.", which is the file system root.
      if (path.empty()) return "/";
      continue;
    }
    return path;
  }
}

}  // namespace

void check_no_nul(std::string_view path) {
  // System calls stop at the first NUL, so they would act on a shorter path than the one checked.
  if (path.find('\0') != std::string_view::npos) throw std::runtime_error(std::string(kNulByte));
}

// The views point into `rel` and are valid only as long as its characters are.
std::vector<std::string_view> rel_components(std::string_view rel) {
  std::vector<std::string_view> out;
  for_each_component(rel, [&](std::string_view part) { out.push_back(part); });
  return out;
}

std::optional<std::string> canonical(const std::string& path, int* error) {
  int failure = path.empty() ? ENOENT : path.find('\0') != std::string::npos ? EINVAL : 0;
  if (!failure) {
    // With a null buffer realpath allocates the result with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
    if (real) return std::string(real.get());
    failure = errno;
  }
  if (error) *error = failure;
  return std::nullopt;
}

// True for "", "." and "./", which have no component left to visit.
bool names_root(std::string_view rel) {
  bool any = false;
  for_each_component(rel, [&](std::string_view) { any = true; });
  return !any;
}

std::string join(std::string_view base, std::string_view rel) {
  std::string out(base);
  // An empty base gets no slash, so the result stays relative and does not turn into a path from
  // "/".
  if (!out.empty() && out.back() != '/') out += '/';
  out.append(rel);
  return out;
}

std::string resolve(std::string_view root, std::string_view rel) {
  check_no_nul(root);
  check_no_nul(rel);
  if (rel.starts_with('/')) throw std::runtime_error(std::string(kMustBeRelative));
  bool traversal = false;
  // Only a whole component counts: "a/../b" is refused, while "a..b" is an ordinary name.
  for_each_component(rel, [&](std::string_view part) { traversal = traversal || part == ".."; });
  if (traversal) throw std::runtime_error(std::string(kTraversal));
  return join(root, rel);
}

std::string resolve_entry(std::string_view root, std::string_view rel) {
  // Resolving first means that a malformed path is reported as such before the question whether it
  // names the root.
  std::string path = resolve(root, rel);
  if (names_root(rel)) throw std::runtime_error(std::string(kNamesRoot));
  return path;
}

std::string_view file_name_of(std::string_view path) {
  path = trim_tail(path);
  if (path == "/" || path == "." || path.empty()) return {};
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name == ".." ? std::string_view() : name;
}

// Null for "/" and the empty path, an empty string for a bare name such as "a.md", and "/" for
// "/a".
std::optional<std::string> parent_of(std::string_view path) {
  path = trim_tail(path);
  if (path.empty() || path == "/") return std::nullopt;
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string();
  std::string_view head = path.substr(0, slash);
  while (head.size() > 1 && head.back() == '/') head.remove_suffix(1);
  if (head.empty()) return std::string("/");
  return std::string(head);
}

// "sub/b.md" gives "sub/.b.md.orv.json". For a bare name the parent is empty and join adds no
// slash.
std::string sidecar_for(std::string_view note_path) {
  std::string name = "." + utf8_lossy(file_name_of(note_path)) + ".orv.json";
  auto parent = parent_of(note_path);
  return parent ? join(*parent, name) : name;
}

std::uint64_t modified_ms(const struct stat& st) {
  // The result is unsigned, so times before 1970 are reported as 0.
  if (st.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000u +
         static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000u;
}

std::uint64_t modified_ms(const std::string& path) {
  struct stat st;
  // A failed stat also gives 0, so the caller cannot tell it from a file dated 1970.
  if (::stat(path.c_str(), &st) != 0) return 0;
  return modified_ms(st);
}

bool entry_exists(const std::string& path) {
  struct stat st;
  // Since stat follows links, a broken link counts as missing.
  return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Tries the folder itself first and climbs to the parent only on ENOENT, so the usual case costs
// one call. The recursion ends at an ancestor that exists or can be made, or at an empty parent.
void create_dir_all(const std::string& path) {
  if (path.empty()) return;
  if (::mkdir(path.c_str(), 0777) == 0) return;
  int error = errno;
  if (error != ENOENT) {
    // mkdir also fails when a plain file has the name, so the kind is checked. The error was saved
    // above because this stat may overwrite errno.
    if (is_directory(path)) return;
    throw OsError(error);
  }
  auto parent = parent_of(path);
  if (!parent) throw OsError(error);
  create_dir_all(*parent);
  if (::mkdir(path.c_str(), 0777) == 0) return;
  error = errno;
  // Someone else may have made the folder since the first try; that counts as success.
  if (is_directory(path)) return;
  throw OsError(error);
}

namespace {

// Length of the well-formed sequence starting at `i`, or the length of its maximal ill-formed
// prefix as a negative number (at least one byte).
long sequence_at(const unsigned char* s, std::size_t n, std::size_t i) {
  unsigned char b = s[i];
  if (b < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, F5 and above would pass U+10FFFF, and 80 to BF
  // never begin a sequence.
  int width = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (width == 0) return -1;
  std::size_t j = i + 1;
  for (int k = 1; k < width; ++k, ++j) {
    if (j >= n) return -static_cast<long>(j - i);
    unsigned char lo = 0x80, hi = 0xBF;
    // Some lead bytes narrow the second byte: E0 and F0 to exclude overlong forms, ED to exclude
    // surrogates, F4 to stay within U+10FFFF.
    if (k == 1) {
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    // The offending byte is not counted, so the caller looks at it again as a possible start: E2
    // 82 followed by "z" gives -2.
    if (s[j] < lo || s[j] > hi) return -static_cast<long>(j - i);
  }
  return width;
}

// Index of the first byte at or after `i` that is not ASCII.
std::size_t skip_ascii(const unsigned char* s, std::size_t n, std::size_t i) {
  while (i + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, s + i, 8);
    // The mask tests the top bit of eight bytes at once; the byte loop below then finds which one
    // is set.
    if (word & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < n && s[i] < 0x80) ++i;
  return i;
}

}  // namespace

// `i` must be below the size, since the byte there is read without a check.
long utf8_sequence_at(std::string_view bytes, std::size_t i) {
  return sequence_at(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), i);
}

std::size_t utf8_ascii_run_end(std::string_view bytes, std::size_t i) {
  return skip_ascii(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), i);
}

bool utf8_valid(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::size_t i = 0;
  for (;;) {
    i = skip_ascii(s, n, i);
    if (i >= n) return true;
    long len = sequence_at(s, n, i);
    if (len < 0) return false;
    i += static_cast<std::size_t>(len);
  }
}

std::string utf8_lossy(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::size_t i = skip_ascii(s, n, 0);
  if (i == n) return std::string(bytes);
  std::string out(bytes.substr(0, i));
  while (i < n) {
    std::size_t next = skip_ascii(s, n, i);
    out.append(bytes.substr(i, next - i));
    i = next;
    if (i >= n) break;
    long len = sequence_at(s, n, i);
    if (len > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(len)));
      i += static_cast<std::size_t>(len);
    } else {
      // One replacement character stands for a whole ill-formed prefix and not for each of its
      // bytes.
      out += "\xEF\xBF\xBD";
      i += static_cast<std::size_t>(-len);
    }
  }
  return out;
}

std::optional<std::string_view> extension_of(std::string_view name) {
  if (name == "..") return std::nullopt;
  std::size_t dot = name.rfind('.');
  // A leading dot starts a name, not an extension, so ".md" has none. "a." has an empty extension,
  // which is not the same as null.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::string_view stem_of(std::string_view name) {
  if (name == "..") return name;
  std::size_t dot = name.rfind('.');
  // Mirrors extension_of: where that answers null, the whole name is the stem. "a.tar.gz" gives
  // "a.tar".
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

}  // namespace orvane::workspace
