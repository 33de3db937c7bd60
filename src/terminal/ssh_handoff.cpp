#include "terminal/ssh_handoff.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "credentials/ssh_secrets.hpp"

namespace orvane::terminal {

namespace fs = std::filesystem;

// ssh runs the helper with its question as the one argument, and with SSH_ASKPASS_PROMPT
// "confirm" (a yes/no question) or "none" (a notice, no answer read) where it says so. The
// secret file is opened, unlinked, then read, so it is gone even when the helper is stopped
// half-way. Echo goes off before the question shows, so nothing typed in answer is echoed. A
// redirection on a group (unlike one on `exec`) does not end the shell when the file
// is not there.
const std::string_view kAskpassScript = R"ASKPASS(#!/bin/sh
# Answers ssh for a terminal session: its first password question from the session's one-use
# secret file, which is deleted as it is read; every other question on the session's terminal.
f=$ORVANE_SSH_ASKPASS_FILE
case $SSH_ASKPASS_PROMPT in
none) printf '%s\n' "$1" >/dev/tty; exit 0 ;;
'') case $1 in
  *[Pp]assword:|*[Pp]assword:' ')
    if [ -n "$f" ] && [ -f "$f" ] && { rm -f -- "$f" && cat; } <"$f" 2>/dev/null; then exit 0; fi ;;
  esac ;;
esac
exec 3<>/dev/tty || exit 1
hide=1
case $1 in *'(yes/no'*|*"'yes', 'no'"*) hide= ;; esac
[ "$SSH_ASKPASS_PROMPT" != confirm ] || hide=
trap 'stty echo <&3 2>/dev/null; exit 1' HUP INT TERM
[ -z "$hide" ] || stty -echo <&3 2>/dev/null
printf '%s' "$1" >&3
IFS= read -r answer <&3
rc=$?
[ -z "$hide" ] || { stty echo <&3 2>/dev/null; printf '\n' >&3; }
[ "$rc" -eq 0 ] || exit 1
printf '%s\n' "$answer"
)ASKPASS";

namespace {

constexpr const char* kSecretPrefix = "ssh-secret-";

void unset_var(std::vector<std::string>& env, std::string_view name) {
  std::erase_if(env, [&](const std::string& e) { return e.size() > name.size() && e[name.size()] == '=' && e.starts_with(name); });
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// A folder of ours that no one else may write to.
bool ours_and_closed(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> random_hex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  std::size_t got = 0;
  while (got < bytes) {
    ssize_t n = ::getrandom(raw.data() + got, bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : raw) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// An open descriptor of the regular file `name` in `dir` (not reached through a link) when it is
// ours and holds exactly `want`; -1 otherwise.
int open_if_holds(int dir, const char* name, std::string_view want) {
  Fd fd(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd.ok()) return -1;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      static_cast<std::size_t>(st.st_size) != want.size())
    return -1;
  std::string content(want.size() + 1, '\0');
  std::size_t got = 0;
  while (got < content.size()) {
    ssize_t n = ::read(fd.get(), content.data() + got, content.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (std::string_view(content.data(), got) != want) return -1;
  return ::dup(fd.get());
}

// Secret files that a process of ours which no longer runs left behind (it was killed before
// its sessions ended). With `own_too` (at start-up, before this process has made any), those
// bearing this process's pid as well: they are a killed predecessor's whose pid came round again.
void remove_orphans(int dir, bool own_too) {
  int scan = ::dup(dir);
  if (scan < 0) return;
  DIR* d = ::fdopendir(scan);
  if (!d) {
    ::close(scan);
    return;
  }
  const std::string prefix = kSecretPrefix;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (!name.starts_with(prefix)) continue;
    const std::string rest(name.substr(prefix.size()));
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str(), &end, 10);
    if (rest.empty() || rest[0] < '0' || rest[0] > '9' || pid <= 0 || *end != '-') continue;
    struct stat st;
    if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    const bool gone =
        static_cast<pid_t>(pid) == ::getpid() ? own_too : ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    if (gone) ::unlinkat(dir, e->d_name, 0);
  }
  ::closedir(d);
}

// Writes the password to a new secret file in `dir`; its path, or none.
std::optional<fs::path> write_secret(int dir, const fs::path& dir_path, std::string_view password) {
  const auto random = random_hex(16);
  if (!random) return std::nullopt;
  const std::string name = kSecretPrefix + std::to_string(::getpid()) + "-" + *random;
  Fd fd(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.ok()) return std::nullopt;
  std::string text(password);
  text += '\n';
  const bool written = ::fchmod(fd.get(), 0600) == 0 && write_all(fd.get(), text);
  std::fill(text.begin(), text.end(), '\0');
  if (!written) {
    ::unlinkat(dir, name.c_str(), 0);
    return std::nullopt;
  }
  return dir_path / name;
}

}  // namespace

void SshSecretFile::remove() {
  std::lock_guard lock(mutex_);
  if (removed_) return;
  removed_ = true;
  ::unlink(path_.c_str());
}

bool is_ssh_program(std::string_view program) {
  const auto slash = program.rfind('/');
  return (slash == std::string_view::npos ? program : program.substr(slash + 1)) == "ssh";
}

std::optional<fs::path> private_dir(const fs::path& runtime_dir) {
  if (!runtime_dir.is_absolute()) return std::nullopt;
  Fd base(::open(runtime_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st;
  if (!base.ok() || ::fstat(base.get(), &st) != 0 || !ours_and_closed(st)) return std::nullopt;
  if (::mkdirat(base.get(), "orvane", 0700) != 0 && errno != EEXIST) return std::nullopt;
  Fd dir(::openat(base.get(), "orvane", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.ok() || ::fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
  if ((st.st_mode & 07777) != 0700 && ::fchmod(dir.get(), 0700) != 0) return std::nullopt;
  return runtime_dir / "orvane";
}

bool ensure_askpass(const fs::path& dir_path) {
  Fd dir(::open(dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.ok()) return false;
  if (Fd current(open_if_holds(dir.get(), kAskpassName, kAskpassScript)); current.ok()) {
    struct stat st;
    return ::fstat(current.get(), &st) == 0 && ((st.st_mode & 07777) == 0700 || ::fchmod(current.get(), 0700) == 0);
  }
  // Written whole under a name of its own, then renamed into place: a session starting at the
  // same time runs the old helper or the new one, never half of one.
  const auto random = random_hex(8);
  if (!random) return false;
  const std::string temp = std::string(kAskpassName) + "." + *random + ".tmp";
  Fd fd(::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (!fd.ok()) return false;
  if (::fchmod(fd.get(), 0700) != 0 || !write_all(fd.get(), kAskpassScript) ||
      ::renameat(dir.get(), temp.c_str(), dir.get(), kAskpassName) != 0) {
    ::unlinkat(dir.get(), temp.c_str(), 0);
    return false;
  }
  return true;
}

void remove_orphan_secrets(const fs::path& runtime_dir) {
  if (!runtime_dir.is_absolute()) return;
  Fd base(::open(runtime_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st;
  if (!base.ok() || ::fstat(base.get(), &st) != 0 || !ours_and_closed(st)) return;
  Fd dir(::openat(base.get(), "orvane", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.ok() || ::fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return;
  remove_orphans(dir.get(), true);
}

std::shared_ptr<SshSecretFile> hand_off_password(PtySpawn& spec, const CreateRequest& request, const Host& host) {
  // A secret file is a session's own: one named by the application's environment (an
  // application started inside such a session) is never passed on.
  unset_var(spec.env, "ORVANE_SSH_ASKPASS_FILE");
  unset_var(spec.env, "ORVANE_SSH_ASKPASS_PW");
  std::optional<std::string> password = request.ssh_password;
  if (!password && request.ssh_keychain_id && is_ssh_program(spec.program))
    password = credentials::keychain_get(*request.ssh_keychain_id);
  if (!password || !host.runtime_dir) return nullptr;

  const auto dir_path = private_dir(*host.runtime_dir);
  if (!dir_path || !ensure_askpass(*dir_path)) return nullptr;
  Fd dir(::open(dir_path->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.ok()) return nullptr;
  remove_orphans(dir.get(), false);
  const auto secret = write_secret(dir.get(), *dir_path, *password);
  std::fill(password->begin(), password->end(), '\0');
  if (!secret) return nullptr;

  unset_var(spec.env, "SSH_ASKPASS");
  unset_var(spec.env, "SSH_ASKPASS_REQUIRE");
  spec.env.push_back("SSH_ASKPASS=" + (*dir_path / kAskpassName).string());
  spec.env.push_back("SSH_ASKPASS_REQUIRE=force");
  spec.env.push_back("ORVANE_SSH_ASKPASS_FILE=" + secret->string());
  return std::make_shared<SshSecretFile>(*secret);
}

}  // namespace orvane::terminal
