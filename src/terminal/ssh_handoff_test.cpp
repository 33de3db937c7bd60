// ssh sessions that log in with a password: the helper's private folder and script, the one-use
// secret file, which program gets a saved password, a stand-in ssh asking as ssh asks, and
// Debian's sshd on the loopback address with a throw-away user (as root only).
#include "terminal/ssh_handoff.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "credentials/ssh_secrets.hpp"
#include "credentials/test_keyring.hpp"
#include "lib/process.hpp"
#include "terminal/commands.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/files.hpp"
#include "testing/temp_dir.hpp"

namespace orvane::terminal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using credentials::testing::PrivateKeyring;
using credentials::testing::SuiteKeyring;
using nlohmann::json;
using testing_support::CommandDispatcher;
using testing_support::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

// A file that cannot be opened reads as an empty string, without an error. Reading up to the end
// of the stream, not by file size, also suits /proc files, which report a size of 0; `environ_of`
// relies on that.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the text is flushed and the file closed before the mode is set.
// Setting the mode in a step of its own makes it exact, whatever the umask.
void write_file(const fs::path& path, const std::string& text, fs::perms mode) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, mode);
}

// `lstat` reports on a link itself, not on its target. The mask drops the file type, so 0100600
// becomes 0600; a missing path gives 0.
unsigned mode_of(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Tells a file changed in place (same number) from one replaced by a new file. A missing path
// gives 0.
ino_t inode_of(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// With the error code a missing folder yields an empty list and no exception. The order is
// whatever the folder gives, so callers must not rely on it.
std::vector<std::string> secret_files(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().starts_with("ssh-secret-")) out.push_back(e.path().filename());
  return out;
}

// The `- 1` leaves out the closing NUL of the array. The alphabet has neither ':' nor shell
// characters, so the text fits a user name and chpasswd's "user:password" line.
std::string random_text(std::size_t n) {
  static constexpr char kChars[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::random_device device;
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += kChars[device() % (sizeof kChars - 1)];
  return out;
}

TEST(SshHelperFolder, OnlyAPrivateFolderOfOursHoldsTheHelper) {
  TempDir base;
  const fs::path run = base.path();
  EXPECT_EQ(private_dir("relative/run"), std::nullopt);
  EXPECT_EQ(private_dir(run / "missing"), std::nullopt);

  fs::create_directory(run / "shared");
  // Set apart from the creation, since the umask would take bits away from a mode given to
  // `create_directory`.
  fs::permissions(run / "shared", fs::perms(0777));
  EXPECT_EQ(private_dir(run / "shared"), std::nullopt) << "a runtime folder others may write to";

  fs::create_directory(run / "linked");
  fs::create_directory(run / "elsewhere");
  // The link leads to a folder of the same user, so being a link is by itself enough for a
  // refusal.
  fs::create_directory_symlink(run / "elsewhere", run / "linked" / "orvane");
  EXPECT_EQ(private_dir(run / "linked"), std::nullopt) << "orvane through a link";

  fs::create_directory(run / "wide");
  fs::create_directory(run / "wide" / "orvane");
  fs::permissions(run / "wide" / "orvane", fs::perms(0755));
  EXPECT_EQ(private_dir(run / "wide"), run / "wide" / "orvane");
  EXPECT_EQ(mode_of(run / "wide" / "orvane"), 0700u) << "a folder of ours is narrowed";

  // No `orvane` exists directly under `run` yet, so this call has to create it with mode 0700.
  const auto dir = private_dir(run);
  ASSERT_EQ(dir, run / "orvane");
  EXPECT_EQ(mode_of(*dir), 0700u);
}

TEST(SshHelperFolder, TheHelperIsRewrittenWholeOnlyWhenItDiffers) {
  TempDir base;
  const fs::path dir = base.path();
  const fs::path helper = dir / kAskpassName;

  ASSERT_TRUE(ensure_askpass(dir));
  EXPECT_EQ(slurp(helper), kAskpassScript);
  EXPECT_EQ(mode_of(helper), 0700u);

  // Right text, wrong mode: narrowed in place.
  fs::permissions(helper, fs::perms(0644));
  // The inode is noted after the mode is loosened and before the second call, so an equal number
  // afterwards proves that only the mode was touched.
  const ino_t before = inode_of(helper);
  ASSERT_TRUE(ensure_askpass(dir));
  EXPECT_EQ(mode_of(helper), 0700u);
  EXPECT_EQ(inode_of(helper), before) << "not rewritten";

  // Another text (an older helper, or one of the same length): replaced.
  std::string same_length(kAskpassScript);
  // Differs from the right script in its last byte alone, so comparing lengths would not notice
  // it; the contents have to be compared.
  same_length.back() = '#';
  for (const std::string& stale : {std::string("#!/bin/sh\nprintf '%s\\n' \"$ORVANE_SSH_ASKPASS_PW\"\n"), same_length}) {
    write_file(helper, stale, fs::perms(0755));
    ASSERT_TRUE(ensure_askpass(dir));
    EXPECT_EQ(slurp(helper), kAskpassScript);
    EXPECT_EQ(mode_of(helper), 0700u);
  }

  // A link in its place is replaced by the helper; what it pointed at is left alone.
  write_file(dir / "target", "keep", fs::perms(0600));
  // `create_symlink` fails on a path that exists, so the helper has to go first.
  fs::remove(helper);
  fs::create_symlink(dir / "target", helper);
  ASSERT_TRUE(ensure_askpass(dir));
  EXPECT_FALSE(fs::is_symlink(helper));
  EXPECT_EQ(slurp(helper), kAskpassScript);
  // Writing through the link would have put the script into `target` and left the link standing.
  EXPECT_EQ(slurp(dir / "target"), "keep");
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_THAT(e.path().filename().string(), Not(HasSubstr(".tmp"))) << "no temporary file stays";
}

TEST(SshHelperFolder, AtStartUpTheSecretFilesOfKilledRunsGo) {
  TempDir base;
  const fs::path run = base.path();
  // Called before `orvane` exists: a missing folder is no error, and clean-up must not create it.
  remove_orphan_secrets(run);
  EXPECT_FALSE(fs::exists(run / "orvane")) << "start-up makes no folder";

  const fs::path dir = run / "orvane";
  fs::create_directory(dir);
  fs::permissions(dir, fs::perms(0700));
  // The pids near 2147483647 used below lie far above the highest pid Linux hands out (4194304),
  // so no process can hold them. Pid 1 is always running.
  const std::string hex = "0123456789abcdef0123456789abcdef";
  // Ours from a killed run (this pid too: no session has started yet, so it came round again).
  const std::vector<std::string> orphans = {"ssh-secret-" + std::to_string(::getpid()) + "-" + hex,
                                            "ssh-secret-2147483646-" + hex};
  // A running process's, names of another form, the helper, a folder.
  const std::vector<std::string> kept = {"ssh-secret-1-" + hex, "ssh-secret-+2147483646-" + hex,
                                         "ssh-secret-2147483646", "ssh-secret-x-" + hex, kAskpassName};
  for (const auto& name : orphans) write_file(dir / name, "pw\n", fs::perms(0600));
  for (const auto& name : kept) write_file(dir / name, "pw\n", fs::perms(0600));
  // Its name has the form of an orphan with a dead pid; only its being a folder keeps it.
  fs::create_directory(dir / ("ssh-secret-2147483645-" + hex));
  // Another user's file is not ours to judge (shown when the tests run as root).
  const std::string theirs = "ssh-secret-2147483644-" + hex;
  // Giving a file to another user needs root, so this case is set up here, and checked further
  // down, only then.
  if (::geteuid() == 0) {
    write_file(dir / theirs, "pw\n", fs::perms(0600));
    ASSERT_EQ(::chown((dir / theirs).c_str(), 65534, 65534), 0);
  }
  // The same files behind a link in place of the folder are left alone.
  const fs::path linked = run / "linked";
  fs::create_directories(run / "elsewhere");
  // By name, mode and owner this file would be removed as an orphan, so its survival shows that
  // the link is not followed.
  write_file(run / "elsewhere" / orphans[1], "pw\n", fs::perms(0600));
  fs::create_directory(linked);
  fs::create_directory_symlink(run / "elsewhere", linked / "orvane");

  remove_orphan_secrets(run);
  remove_orphan_secrets(linked);
  for (const auto& name : orphans) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(fs::is_directory(dir / ("ssh-secret-2147483645-" + hex)));
  if (::geteuid() == 0) {
    EXPECT_TRUE(fs::exists(dir / theirs));
  }
  EXPECT_TRUE(fs::exists(run / "elsewhere" / orphans[1]));
}

TEST(SshHelperFolder, ProgramsThatAreSsh) {
  // The last path component decides, and it must match as a whole: "sshd" and "myssh" fail, and so
  // does "/usr/bin/ssh/", where nothing follows the last slash.
  for (const char* yes : {"ssh", "/usr/bin/ssh", "/opt/x/bin/ssh"}) EXPECT_TRUE(is_ssh_program(yes)) << yes;
  for (const char* no : {"sh", "/bin/sh", "sshd", "ssh-agent", "/usr/bin/ssh/", "myssh", ""})
    EXPECT_FALSE(is_ssh_program(no)) << no;
}

// Sessions started through `terminal_create`, with the private runtime folder and a private,
// unlocked keyring (one for the whole process; see test_keyring.hpp).
class SshSessions : public ::testing::Test {
 protected:
  // The variable must name the folder before the first session starts, because `helper_dir`
  // expects the helper below it. The folder serves the whole suite, so a secret file left by one
  // test would be counted by the next.
  static void SetUpTestSuite() {
    runtime = new TempDir();
    ::setenv("XDG_RUNTIME_DIR", runtime->path().c_str(), 1);
    keyring.start();
  }
  // Undoes the set-up in reverse: the keyring stops while the folder still exists, and the
  // variable is cleared before its folder goes.
  static void TearDownTestSuite() {
    keyring.stop();
    ::unsetenv("XDG_RUNTIME_DIR");
    delete runtime;
    runtime = nullptr;
  }
  // Runs before the fixture's members are destroyed, so the sessions end while the dispatcher
  // still works. A test must therefore let its programs finish, usually by typing the line they
  // wait for, or it fails here.
  void TearDown() override {
    for (const auto& id : started) EXPECT_TRUE(wait_for([&] { return exited(id); })) << id << " runs on";
  }

  fs::path helper_dir() const { return fs::path(runtime->path()) / "orvane"; }

  // Keys in `extra` are merged last and win over the defaults; the tests pass `sshPassword` or
  // `sshKeychainId` this way. The id is recorded for `TearDown`. The result is the program's pid,
  // or 0 if the answer has none.
  std::uint32_t create(const std::string& id, const std::string& program, std::vector<std::string> args,
                       json extra = json::object()) {
    json call{{"id", id}, {"shell", program}, {"args", args}, {"cols", 100}, {"rows", 30}};
    call.update(extra);
    const json answer = terminal.ok("terminal_create", call);
    started.push_back(id);
    return answer.value("pid", 0u);
  }
  // Lines are ended with "\r", as the Enter key does; the terminal turns it into the newline that
  // a program's `read` waits for.
  void type(const std::string& id, const std::string& text) {
    terminal.ok("terminal_write", {{"id", id}, {"data", text}});
  }
  // Joins this session's chunks in order, because a text looked for may be split over several
  // events. A newline printed by a program arrives as "\r\n", which the expected texts take into
  // account.
  std::string output(const std::string& id) {
    std::string all;
    for (const auto& e : terminal.events.events())
      if (e.name == "terminal://output" && e.payload["id"] == id) all += e.payload["data"].get<std::string>();
    return all;
  }
  bool exited(const std::string& id) {
    for (const auto& e : terminal.events.events())
      if (e.name == "terminal://exit" && e.payload["id"] == id) return true;
    return false;
  }
  // The condition is tested before the deadline, so it is tried at least once. A timeout returns
  // false and records no failure; that is left to the caller.
  template <class Ready>
  bool wait_for(Ready ready, std::chrono::milliseconds patience = 15s) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!ready()) {
      if (std::chrono::steady_clock::now() > until) return false;
      // A new event ends the wait early. The limit of 50 ms is for conditions that no event
      // announces, such as a secret file being removed.
      terminal.events.wait_beyond(terminal.events.count(), 50ms);
    }
    return true;
  }
  // Waits for `text` in the session's output; a failure shows what came.
  bool shows(const std::string& id, const std::string& text) {
    if (wait_for([&] { return output(id).find(text) != std::string::npos; })) return true;
    ADD_FAILURE() << "no \"" << text << "\" in the output of " << id << ":\n" << output(id);
    return false;
  }
  // The whole output of a session that ends by itself.
  std::string output_at_end(const std::string& id) {
    // Reading only after the exit event gives the complete text, on the understanding that this
    // event follows the last output.
    EXPECT_TRUE(wait_for([&] { return exited(id); })) << id;
    return output(id);
  }
  // The kernel gives the environment the program was started with, its entries separated by NUL.
  // As newlines they let a test match an entry to its end, as in "NAME=value\n". Call it while the
  // program still runs, for instance waiting at a `read`.
  static std::string environ_of(std::uint32_t pid) {
    std::string env = slurp("/proc/" + std::to_string(pid) + "/environ");
    std::replace(env.begin(), env.end(), '\0', '\n');
    return env;
  }

  inline static TempDir* runtime = nullptr;
  inline static SuiteKeyring keyring;
  // New for each test, so events and sessions of earlier tests are not seen.
  CommandDispatcher terminal{register_terminal_commands};
  std::vector<std::string> started;
};

// A stand-in for ssh that asks its helper what ssh asks a new host's user, then the password
// twice (as after a refused first try), and waits for a line before it ends.
constexpr const char* kFakeSsh = R"(#!/bin/sh
a=$("$SSH_ASKPASS" "The authenticity of host '[127.0.0.1]:2222 ([127.0.0.1]:2222)' can't be established.
ED25519 key fingerprint is SHA256:0000000000000000000000000000000000000000000.
Are you sure you want to continue connecting (yes/no/[fingerprint])? ")
echo "host key: [$a]"
p=$("$SSH_ASKPASS" "tester@127.0.0.1's password: ")
echo "first: [$p]"
if [ -e "$ORVANE_SSH_ASKPASS_FILE" ]; then echo "file: there"; else echo "file: gone"; fi
q=$("$SSH_ASKPASS" "tester@127.0.0.1's password: ")
echo "second: [$q]"
read line
echo done
)";

TEST_F(SshSessions, TheHelperAnswersThePasswordOnceAndAsksTheRestOnTheTerminal) {
  TempDir bin;
  const fs::path ssh = fs::path(bin.path()) / "ssh";
  write_file(ssh, kFakeSsh, fs::perms(0755));
  // Blanks, quotes and `$HOME` must arrive unchanged; a shell that evaluated the text on the way
  // would split or expand it.
  const std::string password = "pw " + random_text(12) + " 'x' $HOME";
  const std::uint32_t pid = create("fake", ssh, {}, {{"sshPassword", password}});

  ASSERT_TRUE(shows("fake", "Are you sure you want to continue connecting (yes/no/[fingerprint])? "));
  type("fake", "yes\r");
  ASSERT_TRUE(shows("fake", "host key: [yes]"));
  ASSERT_TRUE(shows("fake", "first: [" + password + "]\r\nfile: gone"));
  // With the file used up, the same question now appears on the terminal instead of being
  // answered.
  ASSERT_TRUE(shows("fake", "file: gone\r\ntester@127.0.0.1's password: "));
  type("fake", "typed-again\r");
  ASSERT_TRUE(shows("fake", "second: [typed-again]"));
  // "second: [" is 9 characters long, so the first place where the typed text occurs must be
  // inside the script's own report. An echo would have put it earlier in the output.
  EXPECT_EQ(output("fake").find("typed-again"), output("fake").find("second: [typed-again]") + 9)
      << "the password asked again is not echoed";

  const std::string env = environ_of(pid);
  EXPECT_THAT(env, Not(HasSubstr(password)));
  EXPECT_THAT(env, HasSubstr("SSH_ASKPASS=" + (helper_dir() / kAskpassName).string() + "\n"));
  EXPECT_THAT(env, HasSubstr("SSH_ASKPASS_REQUIRE=force\n"));
  EXPECT_THAT(env, HasSubstr("ORVANE_SSH_ASKPASS_FILE=" + helper_dir().string() + "/ssh-secret-"));
  EXPECT_THAT(env, Not(HasSubstr("ORVANE_SSH_ASKPASS_PW")));
  EXPECT_TRUE(secret_files(helper_dir()).empty());
  // Answers the last `read line`, which lets the script end.
  type("fake", "\r");
  EXPECT_THAT(output_at_end("fake"), HasSubstr("done"));
}

TEST_F(SshSessions, TheSecretFileIsPrivateOneUseAndGoesWithTheSession) {
  // Reads the file directly, not through the helper, so nothing uses it up. One link means that no
  // second name leads to the secret. `$(cat ...)` strips the newline at the end of the file.
  const std::string script =
      "f=$ORVANE_SSH_ASKPASS_FILE; stat -c 'mode %a links %h' \"$f\"; printf '<%s>' \"$(cat \"$f\")\"; echo";
  // A password given in the call is handed to whatever program is started, here /bin/sh; the limit
  // to ssh concerns saved passwords.
  create("unused", "/bin/sh", {"-c", script + "; read line"}, {{"sshPassword", "s3cret"}});
  ASSERT_TRUE(shows("unused", "mode 600 links 1\r\n<s3cret>"));
  EXPECT_EQ(secret_files(helper_dir()).size(), 1u) << "unused, the file stays while the session runs";
  type("unused", "\r");
  output_at_end("unused");
  // Waits because the file may go slightly later than the exit event arrives.
  EXPECT_TRUE(wait_for([&] { return secret_files(helper_dir()).empty(); })) << "the session's end removes it";

  // Files left by a process that no longer runs (it was killed) go at the next hand-off; those
  // of running processes stay. An empty password is a password.
  const std::string ours = "ssh-secret-" + std::to_string(::getpid()) + "-kept";
  // `c_str()` gives the braced list a single element type, `const char*`.
  for (const std::string name : {"ssh-secret-1-kept", ours.c_str(), "ssh-secret-2147483646-orphan"})
    write_file(helper_dir() / name, "x\n", fs::perms(0600));
  create("empty", "/bin/sh", {"-c", script}, {{"sshPassword", ""}});
  EXPECT_THAT(output_at_end("empty"), HasSubstr("mode 600 links 1\r\n<>"));
  // Three files were planted; the orphan goes, and so does the session's own file at its end,
  // which leaves two.
  EXPECT_TRUE(wait_for([&] { return secret_files(helper_dir()).size() == 2; }));
  EXPECT_THAT(secret_files(helper_dir()), ::testing::UnorderedElementsAre("ssh-secret-1-kept", ours));
  // The folder is shared by the suite, and other tests expect to find no secret file in it.
  fs::remove(helper_dir() / "ssh-secret-1-kept");
  fs::remove(helper_dir() / ours);
  TempDir data;
  testing_support::RecordingSink events;
  auto state = std::make_shared<TerminalState>();
  CreateRequest request;
  request.id = "no-runtime";
  request.shell = "/bin/sh";
  request.args = std::vector<std::string>{"-c", "env"};
  request.ssh_password = "s3cret";
  // Bypasses the command to pass a `Host` whose last member is `std::nullopt`. The session must
  // still start, but with neither the hand-off variables nor the password, although
  // XDG_RUNTIME_DIR is still set.
  create_session(state, Host{data.path(), &events, std::nullopt}, "main", std::move(request));
  // The fixture's helpers watch `terminal.events`, while this session reports to its own sink. It
  // is the only one there, so ids need no check.
  const auto seen = [&] {
    std::pair<std::string, bool> out;  // the output, and whether the session ended
    for (const auto& e : events.events()) {
      if (e.name == "terminal://output") out.first += e.payload["data"].get<std::string>();
      out.second = out.second || e.name == "terminal://exit";
    }
    return out;
  };
  // This session is not in `started`, so `TearDown` does not wait for it; the loop here has to see
  // it end.
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!seen().second && std::chrono::steady_clock::now() < until) events.wait_beyond(events.count(), 100ms);
  const auto [env, ended] = seen();
  ASSERT_TRUE(ended);
  // Proves that the environment was really printed, without which the two absences below would
  // mean nothing.
  EXPECT_THAT(env, HasSubstr("TERM="));
  EXPECT_THAT(env, Not(HasSubstr("SSH_ASKPASS")));
  EXPECT_THAT(env, Not(HasSubstr("s3cret")));
}

TEST_F(SshSessions, ASavedPasswordGoesOnlyToSsh) {
  if (const auto why = keyring.missing()) GTEST_SKIP() << *why;
  credentials::store_secret(credentials::ssh_secret_item("profile-1"), "from-the-keyring");
  TempDir bin;
  const fs::path ssh = fs::path(bin.path()) / "ssh";
  write_file(ssh, "#!/bin/sh\nexec \"$SSH_ASKPASS\" \"tester@host's password: \"\n", fs::perms(0755));
  create("ssh", ssh, {}, {{"sshKeychainId", "profile-1"}});
  EXPECT_THAT(output_at_end("ssh"), HasSubstr("from-the-keyring"));

  // Any other program, and an id with no saved password: nothing of the hand-off.
  create("echo", "/bin/sh", {"-c", "env; echo end"}, {{"sshKeychainId", "profile-1"}});
  // The program is ssh this time, so only the missing keyring entry can hold the password back.
  create("unknown", ssh, {}, {{"sshKeychainId", "profile-2"}});
  const std::string echo = output_at_end("echo");
  // "end" comes after the whole environment, so the absences below are judged on a complete
  // listing.
  EXPECT_THAT(echo, HasSubstr("end"));
  EXPECT_THAT(echo, Not(HasSubstr("SSH_ASKPASS")));
  EXPECT_THAT(echo, Not(HasSubstr("from-the-keyring")));
  EXPECT_THAT(output_at_end("unknown"), Not(HasSubstr("from-the-keyring")));
  EXPECT_TRUE(secret_files(helper_dir()).empty());
  // The keyring serves the whole process, so the entry would otherwise outlive this test.
  credentials::delete_secret(credentials::ssh_secret_item("profile-1"));
}

// Debian's sshd on 127.0.0.1 at a free high port with a throw-away host key, letting in only a
// throw-away user with a random password, who is removed again afterwards.
class Sshd {
 public:
  // Why the server cannot run here; empty when it can.
  static std::string unavailable() {
    // Adding a user and setting a password need root, so this is asked first; the reason returned
    // becomes the skip message.
    if (::geteuid() != 0) return "not run as root, so no throw-away user can log in to sshd";
    if (!fs::exists("/usr/sbin/sshd")) return "Debian's sshd is not installed (openssh-server)";
    for (const char* tool : {"ssh", "ssh-keygen", "useradd", "userdel", "chpasswd"})
      if (!PrivateKeyring::installed(tool) && !fs::exists(std::string("/usr/sbin/") + tool))
        return std::string(tool) + " is not installed";
    return {};
  }

  // A constructor that throws gets no destructor call, so the handler runs `stop()` itself;
  // otherwise a failure half-way through `start()` would leave the user, and perhaps a server,
  // behind.
  Sshd() : user_("orvssh" + random_text(8)), password_(random_text(24)) {
    // useradd may refuse capitals. The cast is needed because `tolower` is undefined for negative
    // values of `char`.
    for (auto& c : user_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    try {
      start();
    } catch (...) {
      stop();
      throw;
    }
  }
  ~Sshd() { stop(); }

  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  int port() const { return port_; }
  fs::path known_hosts() const { return fs::path(dir_.path()) / "known_hosts"; }

 private:
  // Only the program's name and its error output go into the message, not the arguments. The
  // exception leads to the clean-up in the constructor.
  static void must(const std::vector<std::string>& argv, const ProcessOptions& options = {}) {
    const auto run = run_process(argv, options);
    if (!run.success()) throw std::runtime_error(argv[0] + " failed: " + run.err);
  }

  void start() {
    const fs::path dir = dir_.path();
    fs::permissions(dir, fs::perms(0755));  // sshd reads its files as root; the user needs nothing here
    // No home folder is created (`-M`); "/" serves as one because it exists.
    must({"useradd", "-M", "-d", "/", "-s", "/bin/sh", user_});
    // Set only once useradd has succeeded, so `stop()` never removes a user that this object did
    // not add.
    user_added_ = true;
    ProcessOptions secret;
    // Passed in the environment, because a process's arguments can be listed by other users.
    secret.env = {{"U", user_}, {"P", password_}};
    must({"sh", "-c", "printf '%s:%s\\n' \"$U\" \"$P\" | chpasswd"}, secret);
    // The empty passphrase lets sshd load the key without asking.
    must({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", (dir / "host_key").string()});
    // sshd refuses to start without this folder. The flag makes `stop()` remove it only if it was
    // created here.
    if (!fs::exists("/run/sshd")) {
      fs::create_directories("/run/sshd");
      made_run_dir_ = true;
    }
    port_ = free_port();
    // The temporary stream closes the file at the end of the statement, before sshd is forked and
    // reads it. With keys and keyboard-interactive off, a password is the only way in, and only
    // for the throw-away user.
    std::ofstream(dir / "sshd_config") << "Port " << port_ << "\nListenAddress 127.0.0.1\nHostKey " << (dir / "host_key").string()
                                       << "\nPidFile none\nUsePAM no\nPasswordAuthentication yes\n"
                                          "KbdInteractiveAuthentication no\nPubkeyAuthentication no\n"
                                          "PermitRootLogin no\nAllowUsers "
                                       << user_ << "\nAuthorizedKeysFile none\nUseDNS no\nStrictModes no\n";
    sshd_ = ::fork();
    if (sshd_ == 0) {
      // Keeps the server's messages out of the test's output and gives it no terminal to read
      // from.
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      // `-D` keeps sshd in the foreground, so the forked pid is the server's own, the one
      // `waitpid` and `kill` need. sshd insists on being started by its absolute path. If that
      // fails, `_exit` leaves without running the test process's exit handlers in the child.
      const std::string config = (dir / "sshd_config").string();
      ::execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-f", config.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (sshd_ < 0) throw std::runtime_error("cannot start sshd");
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!accepts(port_)) {
      int status;
      // An sshd that rejects its configuration is noticed at once instead of after 10 seconds. It
      // is reaped here, so the pid is cleared: the number may be given to another process, which
      // `stop()` must not signal.
      if (::waitpid(sshd_, &status, WNOHANG) == sshd_) {
        sshd_ = -1;
        throw std::runtime_error("sshd ended at start");
      }
      if (std::chrono::steady_clock::now() > until) throw std::runtime_error("sshd does not listen");
      std::this_thread::sleep_for(20ms);
    }
  }

  // Each step depends on its own flag or pid, so this also works after a `start()` that failed at
  // some point. The server ends before its user is removed.
  void stop() {
    // -1 stands for no child, and `kill` with -1 would signal every process it may reach.
    if (sshd_ > 0) {
      ::kill(sshd_, SIGTERM);
      int status;
      ::waitpid(sshd_, &status, 0);
      sshd_ = -1;
    }
    // The user's login has ended with its session; userdel refuses a user who is still logged in.
    for (int i = 0; user_added_ && i < 50; ++i) {
      // Up to 50 tries 100 ms apart, about 5 seconds, before the forced removal below.
      if (run_process({"userdel", user_}).success()) user_added_ = false;
      else std::this_thread::sleep_for(100ms);
    }
    if (user_added_ && run_process({"userdel", "-f", user_}).success()) user_added_ = false;
    // Recorded as a test failure, not thrown, since this also runs from the destructor.
    if (user_added_) ADD_FAILURE() << "the throw-away user " << user_ << " could not be removed";
    if (made_run_dir_) fs::remove("/run/sshd");
  }

  // Binding to port 0, left by the zeroed address, makes the kernel choose a free port;
  // `getsockname` then tells which, in network byte order.
  static int free_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
  }

  // Makes one connection attempt and closes it again. A loopback port where nobody listens refuses
  // at once, so the loop in `start()` keeps its pace.
  static bool accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
  }

  // Holds the host key, the configuration and the known hosts. As a member it is destroyed only
  // after `~Sshd()` has stopped the server that uses it.
  TempDir dir_;
  std::string user_, password_;
  bool user_added_ = false, made_run_dir_ = false;
  int port_ = 0;
  pid_t sshd_ = -1;
};

TEST_F(SshSessions, RealSshLogsInWithTheSavedPasswordAfterTheHostKeyQuestion) {
  if (const std::string why = Sshd::unavailable(); !why.empty()) GTEST_SKIP() << why;
  if (const auto why = keyring.missing()) GTEST_SKIP() << *why;
  Sshd server;
  credentials::store_secret(credentials::ssh_secret_item("real"), server.password());
  // The user's own ssh settings and known hosts are shut out, so the host key is new and the
  // question certain to come. ssh passes `$((6*7))` on unexpanded, so "logged-in-42" can only be
  // printed by the remote shell.
  const std::uint32_t pid =
      create("real", "ssh",
             {"-F", "/dev/null", "-p", std::to_string(server.port()), "-o",
              "UserKnownHostsFile=" + server.known_hosts().string(), "-o", "GlobalKnownHostsFile=/dev/null", "-o",
              "StrictHostKeyChecking=ask", "-o", "PubkeyAuthentication=no", "-o", "PreferredAuthentications=password",
              server.user() + "@127.0.0.1", "echo logged-in-$((6*7)); read line"},
             {{"sshKeychainId", "real"}});
  // Should a step fail, the session's ssh (our own child) ends before the server and its user go.
  struct EndSession {
    // Declared after `server`, so it is destroyed first, also when an ASSERT leaves the test
    // early.
    std::function<bool()> ended;
    std::uint32_t pid;
    ~EndSession() {
      // A session that has ended is not signalled, since its pid may already belong to another
      // process.
      if (!ended()) ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
  } end_session{[&] { return exited("real"); }, pid};

  ASSERT_TRUE(shows("real", "Are you sure you want to continue connecting (yes/no/[fingerprint])? "));
  EXPECT_THAT(output("real"), Not(HasSubstr(server.password())));
  type("real", "yes\r");
  ASSERT_TRUE(shows("real", "logged-in-42"));
  EXPECT_THAT(slurp(server.known_hosts()), HasSubstr("ssh-ed25519")) << "the host key was accepted";
  EXPECT_TRUE(secret_files(helper_dir()).empty()) << "the secret file is gone once used";
  // The remote `read line` keeps ssh running, so its environment can still be read.
  const std::string env = environ_of(pid);
  EXPECT_THAT(env, HasSubstr("ORVANE_SSH_ASKPASS_FILE="));
  EXPECT_THAT(env, Not(HasSubstr(server.password())));
  EXPECT_THAT(output("real"), Not(HasSubstr(server.password())));
  type("real", "\r");
  // ssh must be gone before `server` is destroyed, or its login could hold up the removal of the
  // user.
  EXPECT_TRUE(wait_for([&] { return exited("real"); }));
  credentials::delete_secret(credentials::ssh_secret_item("real"));
}

}  // namespace
}  // namespace orvane::terminal
