// How a terminal session's ssh gets its password without the password being typed, shown, or
// kept where another program could read it.
//
// The session's ssh is given SSH_ASKPASS = the askpass helper, SSH_ASKPASS_REQUIRE = "force" and
// ORVANE_SSH_ASKPASS_FILE = the path of a secret file of its own, which holds the password and a
// line feed. Both live in the private folder $XDG_RUNTIME_DIR/orvane (mode 0700, ours, never
// reached through a link); without XDG_RUNTIME_DIR, or when that folder is not safe, there is no
// hand-off and ssh asks on the terminal as usual. The secret file is created exclusively (mode
// 0600); the helper deletes it as it answers ssh's first password question, and the session
// deletes it when it ends, so the password is on disk (a tmpfs, in practice) only until it is
// used. The password is never in ssh's environment, whose copies outlive it (/proc/<pid>/environ,
// ProxyCommand children).
//
// The helper answers only ssh's first password question ("…password: ") from the file, once; it
// asks every other question (a new host's key, one-time codes, a password asked again after a
// refusal) on the session's own terminal, /dev/tty, with the typing hidden except for yes/no
// questions.
//
// A password saved in the keyring goes only to a session whose program is ssh; a password the
// caller gives itself (`sshPassword`) goes to whatever program it starts.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "lib/pty.hpp"
#include "terminal/sessions.hpp"

namespace orvane::terminal {

// The helper, exactly as it is written.
extern const std::string_view kAskpassScript;
inline constexpr const char* kAskpassName = "orvane-ssh-askpass.sh";

// A session's one-use secret file: deleted (if still there) by `remove` or at destruction.
class SshSecretFile {
 public:
  explicit SshSecretFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~SshSecretFile() { remove(); }
  SshSecretFile(const SshSecretFile&) = delete;
  SshSecretFile& operator=(const SshSecretFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void remove();  // any thread; idempotent

 private:
  std::filesystem::path path_;
  std::mutex mutex_;
  bool removed_ = false;
};

// Whether `program` (a path or a bare name) is ssh.
bool is_ssh_program(std::string_view program);

// The private folder under `runtime_dir` ("<runtime_dir>/orvane", made 0700 when missing), or
// none when `runtime_dir` is not an absolute path to a folder of ours that only we may write to,
// or "orvane" there is not a folder of ours (a link is refused). A folder of ours with wider
// permissions is narrowed to 0700.
std::optional<std::filesystem::path> private_dir(const std::filesystem::path& runtime_dir);

// Makes sure the helper in `dir` has exactly the helper's text and mode 0700 (rewritten whole,
// through a rename, when it differs); false when that cannot be done.
bool ensure_askpass(const std::filesystem::path& dir);

// At start-up, before any session: removes the secret files that a killed application left in
// the private folder under `runtime_dir` ("ssh-secret-<pid>-…" files of this user whose process
// no longer runs, or is this very process, its pid having come round again). The folder is not
// created, and nothing is touched unless it is the private folder described above. Never throws.
void remove_orphan_secrets(const std::filesystem::path& runtime_dir);

// Gives the child of `spec` the session's password, when it has one: `request.ssh_password`,
// else (only when `spec.program` is ssh) the keyring's password for `request.ssh_keychain_id`.
// Sets the three variables in `spec.env` and answers the secret file the session keeps until
// it ends; answers null (the child then gets none of the variables) when there is no password or
// the hand-off cannot be made safely. ORVANE_SSH_ASKPASS_FILE (and the old ORVANE_SSH_ASKPASS_PW)
// from the application's environment is never passed on.
std::shared_ptr<SshSecretFile> hand_off_password(PtySpawn& spec, const CreateRequest& request, const Host& host);

}  // namespace orvane::terminal
