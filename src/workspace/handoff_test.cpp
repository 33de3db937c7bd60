/*
 * Runs the desktop hand-off commands by name against fake programs. The fixture points PATH at a
 * folder of its own, a test installs the fakes it needs there, calls commands through ok or error,
 * then reads from the fakes' logs which argument lists arrived. PATH, HOME and the fakes' exit
 * status belong to the whole process, so what a test changes has to be put back for the next one.
 */
#include <stdlib.h>

#include "workspace/test_support.hpp"

using namespace orvane;
using namespace orvane::testing_support;

namespace {

// Fake `gio` and `gdbus` on PATH: each writes its arguments, one a line, to a log of its own;
// a run ends with the line "<end>"; the fakes exit with the status in FAKE_GDBUS_STATUS.
class HandoffTest : public WorkspaceTest {
 protected:
  HandoffTest() {
    bin = tmp.path() + "/bin";
    std::filesystem::create_directories(bin);
    old_path = getenv("PATH") ? getenv("PATH") : "";
    // PATH is replaced, not extended, so a program the test did not install cannot be found; the
    // test of a missing program rests on this. The scripts still start, as they name /bin/sh by
    // its full path.
    setenv("PATH", bin.c_str(), 1);
    setenv("FAKE_LOG_DIR", tmp.path().c_str(), 1);
  }
  ~HandoffTest() override {
    setenv("PATH", old_path.c_str(), 1);
    // Unset here too, so a status left by a test that ends early does not reach the next one.
    unsetenv("FAKE_GDBUS_STATUS");
  }

  void install(const std::string& name) {
    const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$FAKE_LOG_DIR/" + name +
                               ".log\"; done\nprintf '<end>\\n' >> \"$FAKE_LOG_DIR/" + name +
                               ".log\"\nexit ${FAKE_GDBUS_STATUS:-0}\n";
    write_file(bin + "/" + name, script);
    ::chmod((bin + "/" + name).c_str(), 0755);
  }
  // The argument lists each run of `name` received, and forgets them.
  std::vector<std::vector<std::string>> runs(const std::string& name) {
    // A log that does not exist reads as no runs, which is how the tests show that a program was
    // not started. Lines after the last "<end>" are dropped.
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> run;
    std::ifstream in(tmp.path() + "/" + name + ".log");
    for (std::string line; std::getline(in, line);) {
      if (line == "<end>") {
        out.push_back(std::move(run));
        run.clear();
      } else {
        run.push_back(line);
      }
    }
    std::filesystem::remove(tmp.path() + "/" + name + ".log");
    return out;
  }

  std::string bin;
  std::string old_path;
};

TEST_F(HandoffTest, OpenUrlHandsOnlyHttpAddressesToGio) {
  install("gio");
  // The scheme is matched without regard to case, yet the address is passed on unchanged; "--"
  // keeps it from being read as an option.
  for (std::string url : {"HTTPS://Example.com/A?q=1", "http://"}) {
    EXPECT_EQ(ok("open_url", json{{"url", url}}), nullptr);
    EXPECT_EQ(runs("gio"), (std::vector<std::vector<std::string>>{{"open", "--", url}}));
  }
  // Near misses: another scheme, a leading blank, a longer scheme name and a leading dash are each
  // refused, and gio is not started.
  for (std::string url : {"mailto:a@b.c", "file:///etc/passwd", " http://x", "httpx://y", "-http://z"}) {
    EXPECT_EQ(error("open_url", json{{"url", url}}), "only http(s) URLs may be opened") << url;
  }
  EXPECT_TRUE(runs("gio").empty());
}

TEST_F(HandoffTest, OpenExternalOpensExistingEntriesOnly) {
  install("gio");
  write_file(at("docs/a file.pdf"), "x");
  write_file(at("ideas/.Plan.md.icloud"), "x");
  ok("open_external", args("docs/a file.pdf"));
  ok("open_external", args("docs"));
  EXPECT_EQ(runs("gio"),
            (std::vector<std::vector<std::string>>{{"open", "--", at("docs/a file.pdf")}, {"open", "--", at("docs")}}));
  EXPECT_EQ(error("open_external", args("nope.md")), "path does not exist: nope.md");
  EXPECT_EQ(error("reveal_path", args("ideas/Plan.md")), "path does not exist: ideas/Plan.md");
  EXPECT_TRUE(runs("gio").empty());
}

TEST_F(HandoffTest, RevealAsksTheFileManagerAndFallsBackToTheFolder) {
  install("gio");
  install("gdbus");
  write_file(at("my docs/it's.md"), "x");
  ok("reveal_path", args("my docs/it's.md"));
  auto calls = runs("gdbus");
  ASSERT_EQ(calls.size(), 1u);
  // ShowItems takes an array of URIs and a startup id, here empty. The quote in it's.md arrives as
  // %27, so it cannot end the quoted text around the URI.
  EXPECT_EQ(calls[0],
            (std::vector<std::string>{"call", "--session", "--timeout", "10", "--dest", "org.freedesktop.FileManager1",
                                      "--object-path", "/org/freedesktop/FileManager1", "--method",
                                      "org.freedesktop.FileManager1.ShowItems",
                                      "['file://" + root + "/my%20docs/it%27s.md']", "''"}));
  EXPECT_TRUE(runs("gio").empty());

  setenv("FAKE_GDBUS_STATUS", "1", 1);  // no file manager answers
  ok("reveal_path", args("my docs/it's.md"));
  EXPECT_EQ(runs("gio"), (std::vector<std::vector<std::string>>{{"open", "--", at("my docs")}}));
  std::filesystem::remove(bin + "/gdbus");  // no gdbus at all
  unsetenv("FAKE_GDBUS_STATUS");
  // For an entry directly under the root, the folder to open is the root itself.
  ok("reveal_path", args("my docs"));
  EXPECT_EQ(runs("gio"), (std::vector<std::vector<std::string>>{{"open", "--", root}}));
}

TEST_F(HandoffTest, AMissingProgramIsReportedAndNoteDownloadAnswersNull) {
  write_file(at("a.md"), "x");
  // No fake is installed, so the start itself fails and the system's error text comes back.
  EXPECT_EQ(error("open_external", args("a.md")), "No such file or directory (os error 2)");
  EXPECT_EQ(error("open_url", json{{"url", "https://x"}}), "No such file or directory (os error 2)");
  EXPECT_EQ(ok("note_download", args("a.md")), nullptr);
  EXPECT_EQ(ok("note_download", args("missing.md")), nullptr);
  EXPECT_EQ(error("note_download", args("../x.md")), "invalid path: parent-dir traversal not allowed");
}

TEST_F(HandoffTest, ICloudWorkspaceRoot) {
  const char* home = getenv("HOME");
  // Copied, because the pointer from getenv may not keep its text once setenv changes HOME.
  const std::string old_home = home ? home : "";
  const std::string fake_home = tmp.path() + "/home";
  const std::string container = fake_home + "/Library/Mobile Documents/iCloud~orvane";
  setenv("HOME", fake_home.c_str(), 1);
  EXPECT_EQ(ok("icloud_workspace_root", json::object()), nullptr);
  std::filesystem::create_directories(container);
  EXPECT_EQ(ok("icloud_workspace_root", json::object()), nullptr);
  write_file(container + "/Documents", "a file, not a folder");
  EXPECT_EQ(ok("icloud_workspace_root", json::object()), nullptr);
  std::filesystem::remove(container + "/Documents");
  std::filesystem::create_directories(container + "/Documents");
  EXPECT_EQ(ok("icloud_workspace_root", json::object()), container + "/Documents");
  unsetenv("HOME");
  EXPECT_EQ(error("icloud_workspace_root", json::object()), "cannot resolve the macOS home directory");
  if (home) setenv("HOME", old_home.c_str(), 1);
}

}  // namespace
